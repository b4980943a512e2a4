#pragma once
// Pool of list rows. get() hands out a parked row (or builds one) as the last child of the
// given parent, so rows appear in the order they were taken; release() parks a row again,
// inactive, under the pool's own object.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class ObjectPool : public Component {
public:
    /// Builds one row under the given parent (the signature of a resource template).
    using Factory = std::function<Handle<GameObject>(Handle<GameObject> parent)>;

    ObjectPool() = default;
    explicit ObjectPool(Factory factory) : factory_(std::move(factory)) {}

    /// How new rows are built.
    void setFactory(Factory factory) { factory_ = std::move(factory); }
    /// Builds new rows from the resource template at `path`.
    void setTemplate(std::string path);
    /// Parent used by get() without one (default: the pool's own object).
    void setDefaultParent(Handle<GameObject> parent) { defaultParent_ = parent; }

    /// An active row as the last child of `parent`: the first parked row, else a new one.
    /// Empty (with a log line) when no row can be built.
    Handle<GameObject> get(Handle<GameObject> parent);
    /// The same under the default parent.
    Handle<GameObject> get();
    /// Parks a row of this pool: inactive, under the pool's object. Other objects are left alone.
    bool release(Handle<GameObject> row);
    /// Parks every row handed out.
    void releaseAll();
    /// Parks every row of this pool that is a direct child of `parent`.
    void releaseChildren(Handle<GameObject> parent);
    /// Builds rows until the pool holds `count`, parked.
    void prewarm(std::size_t count);

    /// Rows the pool owns (handed out and parked).
    std::size_t size() const;
    /// Rows handed out and not released.
    std::size_t activeCount() const;

private:
    Handle<GameObject> build(Handle<GameObject> parent);
    bool owns(const GameObject& row) const;
    void prune();

    Factory factory_;
    Handle<GameObject> defaultParent_;
    std::vector<Handle<GameObject>> rows_;   // in build order
    std::vector<Handle<GameObject>> parked_; // in release order, taken from the front
};

} // namespace engine

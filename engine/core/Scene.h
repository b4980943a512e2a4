#pragma once
// A loaded scene: a name and its ordered root objects (which it owns).

#include "engine/core/Handle.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// Handles to the root objects, in sibling order.
    std::vector<Handle<GameObject>> rootObjects() const;
    std::size_t rootCount() const { return roots_.size(); }
    /// True from load until it is unloaded.
    bool isLoaded() const { return loaded_; }
    /// Serial number of this scene instance (changes at every load, also of the same name).
    uint64_t serial() const { return serial_; }

private:
    friend class GameObject;
    friend class SceneManager;

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool loaded_ = true;
    uint64_t serial_;
};

} // namespace engine

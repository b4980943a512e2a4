#pragma once
// Weak reference to a game object or component. Reads empty once the object is destroyed
// (after the end-of-frame flush, or at once with destroyImmediate). Keep these, not raw pointers.

#include "engine/core/Object.h"
#include "engine/core/ObjectRegistry.h"

#include <cstddef>
#include <type_traits>

namespace engine {

class GameObject;
class Component;

template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    /// Refers to `obj` (empty for nullptr).
    Handle(T* obj) {
        if (obj) id_ = static_cast<const Object*>(obj)->id();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>> Handle(const Handle<U>& other)
        : id_(other.id()) {}
    /// Rebuilds a handle from a stored id (for saves); resolves to nothing unless the type fits.
    static Handle fromId(ObjectId id) {
        Handle h;
        h.id_ = id;
        return h;
    }

    /// The object, or nullptr once it is gone (or not a T).
    T* get() const {
        Object* o = ObjectRegistry::instance().resolve(id_);
        if (!o) return nullptr;
        // The two engine bases are told apart by kind, which frame loops lean on.
        if constexpr (std::is_same_v<T, Object>) return o;
        else if constexpr (std::is_same_v<T, GameObject>)
            return o->kind() == Object::Kind::GameObject ? static_cast<T*>(o) : nullptr;
        else if constexpr (std::is_same_v<T, Component>)
            return o->kind() == Object::Kind::Component ? static_cast<T*>(o) : nullptr;
        else return dynamic_cast<T*>(o);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// Same id (two empty handles compare equal, as do handles to the same gone object).
    bool operator==(const Handle& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    ObjectId id() const { return id_; }
    /// The same object seen as U; empty when it is not a U.
    template <class U> Handle<U> as() const {
        T* p = get();
        return Handle<U>(p ? dynamic_cast<U*>(p) : nullptr);
    }
    /// Forgets the object.
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

} // namespace engine

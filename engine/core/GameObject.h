#pragma once
// A scene object: name, tag, layer, active flag, transform, ordered children and components.
// Parents own their children; a scene owns its root objects. Game code keeps Handle<GameObject>.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Scene;
class SceneManager;

class GameObject : public Object {
public:
    /// New active object; child of `parent`, or a root of the active scene when none.
    static Handle<GameObject> create(std::string name, Handle<GameObject> parent = {});
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    /// Tag, default "Untagged".
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    /// Layer 0..31, default 0.
    int layer() const { return layer_; }
    /// Sets the layer; values outside 0..31 are refused with a warning.
    void setLayer(int layer);

    /// Own active flag.
    bool activeSelf() const { return activeSelf_; }
    /// Active and every parent active.
    bool activeInHierarchy() const;
    /// Shows or hides the object (and what is under it); runs onEnable/onDisable where the
    /// effective state changes, and ends the routines of what becomes inactive.
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    /// Parent, empty at the scene root.
    Handle<GameObject> parent() const;
    /// Moves under `parent` (empty = root of its scene) as last child. With worldPositionStays the
    /// world position, rotation and scale are kept; otherwise the local values are.
    void setParent(Handle<GameObject> parent, bool worldPositionStays = true);
    /// Raw parent pointer (frame use).
    GameObject* parentPtr() const { return parent_; }
    /// Topmost ancestor (itself at the root).
    GameObject& root();

    std::size_t childCount() const { return children_.size(); }
    /// Child at `index`, empty when out of range.
    Handle<GameObject> child(std::size_t index) const;
    /// Raw child pointer (frame use), nullptr when out of range.
    GameObject* childPtr(std::size_t index) const;
    /// Position among its siblings (roots count within their scene).
    int siblingIndex() const;
    /// Moves among its siblings; clamped to the valid range.
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    /// Descendant at "Child/Grandchild" (names, direct path from this object), empty if none.
    Handle<GameObject> find(std::string_view path) const;
    /// True when this is `other` or lies under it.
    bool isChildOf(const GameObject& other) const;

    /// Adds a component of type T built from `args`; awake and onEnable run before it returns
    /// when the object is active in the hierarchy.
    template <class T, class... A> T& addComponent(A&&... args);
    /// First component of type T, or nullptr.
    template <class T> T* getComponent() const;
    /// All components of type T on this object.
    template <class T> std::vector<T*> getComponents() const;
    /// First T on this object or below, self first, depth first; inactive objects skipped
    /// unless includeInactive.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    /// First T on this object or above it.
    template <class T> T* getComponentInParent(bool includeInactive = true) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// The scene it lives in.
    Scene* scene() const { return scene_; }
    /// Moves its root object to the survivors' scene, which scene loads keep.
    void dontDestroyOnLoad();
    Handle<GameObject> handle() { return Handle<GameObject>(this); }

    /// Marks the object (and what is under it) and destroys it at the end of the frame.
    static void destroy(Handle<GameObject> obj);
    /// Marks the component and removes it at the end of the frame.
    static void destroy(Component& c);
    /// Destroys at once: onDisable/onDestroy run and handles read empty before it returns.
    static void destroyImmediate(Handle<GameObject> obj);
    static void destroyImmediate(Component& c);
    /// True once destroy() was called on it or on its current parent chain (so a child moved out
    /// before the end of the frame stays).
    bool isMarkedForDestroy() const;
    /// True from the start of its teardown (then only seen through a stale raw pointer).
    bool isDestroyed() const { return destroyed_; }

    /// Visits this object and everything below it, depth first, parents before children.
    /// Objects added or removed during the walk are safe; the walk uses a snapshot.
    template <class F> void forEachInHierarchy(F&& f, bool includeInactive = true);

    // ---- engine-internal ----
    /// Goes up whenever objects come or go, move, change order or active flag, gain or lose a
    /// component, or the loaded scenes change: the frame loop rebuilds its lists then.
    static uint64_t structureVersion() { return structureVersion_; }
    static void structureChanged() { ++structureVersion_; }
    /// Goes up whenever an object changes layer (what a layer-masked ray may hit).
    static uint64_t layerVersion() { return layerVersion_; }

private:
    static inline uint64_t structureVersion_ = 0;
    static inline uint64_t layerVersion_ = 0;

    friend class Scene;
    friend class SceneManager;
    friend class Component;
    friend class Engine;

    explicit GameObject(std::string name);
    void attachComponent(std::unique_ptr<Component> c);
    // Takes this object out of its parent or scene; the caller owns it afterwards.
    std::unique_ptr<GameObject> detach();
    // Clears parent_, counting the subtree's physics members out of the old parents.
    void leaveParent();
    // Tears down and takes out every live object of `objects` (in their order), with one pass
    // over each list they leave: a flush of thousands stays linear. Owned by the engine's grave.
    static void destroyBatch(const std::vector<GameObject*>& objects);
    // Puts an owned object under `parent`, or at the root of `scene` when parent is null.
    static void attach(std::unique_ptr<GameObject> obj, GameObject* parent, Scene* scene, int index = -1);
    void setSceneRecursive(Scene* scene);
    std::vector<std::unique_ptr<GameObject>>& siblings() const;
    void propagateActive(bool nowActive);
    // Runs onDisable/onDestroy below and here, ends routines and calls, leaves the registry.
    void teardown();
    static void removeComponent(Component& c);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool marked_ = false;    // destroy() was called on this object itself
    bool destroyed_ = false; // teardown began: no more reparenting, activation or new components
    bool leaving_ = false;   // torn down in a batch, still in its list until the batch's pass
    Transform transform_{*this};
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ----

template <class T, class... A> T& GameObject::addComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "addComponent needs a Component type");
    GameObject*& slot = Component::pendingOwner();
    GameObject* previous = slot;
    slot = this;
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    slot = previous;
    // Hooks T does not override do nothing: marked now rather than on their first call, so a
    // frame after thousands of new components does not walk them all three times over.
    Component& base = *c;
    if constexpr (requires {
                      { &T::update } -> std::same_as<void (Component::*)()>;
                  })
        base.unusedHooks_ |= Component::kNoUpdate;
    if constexpr (requires {
                      { &T::lateUpdate } -> std::same_as<void (Component::*)()>;
                  })
        base.unusedHooks_ |= Component::kNoLateUpdate;
    if constexpr (requires {
                      { &T::fixedUpdate } -> std::same_as<void (Component::*)()>;
                  })
        base.unusedHooks_ |= Component::kNoFixedUpdate;
    // Nothing to start: started already, so the frame's start walk never visits it.
    if constexpr (requires {
                      { &T::start } -> std::same_as<void (Component::*)()>;
                  })
        base.started_ = true;
    T& ref = *c;
    attachComponent(std::move(c));
    return ref;
}

template <class T> T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (const auto& child : children_)
        if (T* t = child->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (const auto& child : children_) {
        std::vector<T*> below = child->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

template <class T> T* GameObject::getComponentInParent(bool includeInactive) const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class F> void GameObject::forEachInHierarchy(F&& f, bool includeInactive) {
    std::vector<Handle<GameObject>> stack{handle()};
    while (!stack.empty()) {
        Handle<GameObject> h = stack.back();
        stack.pop_back();
        GameObject* o = h.get();
        if (!o) continue;
        if (!includeInactive && !o->activeInHierarchy()) continue;
        f(*o);
        if (!h.get()) continue;
        for (std::size_t i = o->children_.size(); i-- > 0;) stack.push_back(o->children_[i]->handle());
    }
}

template <class T> T* Component::getComponent() const { return gameObject_->getComponent<T>(); }

} // namespace engine

#include "engine/core/ComponentAccess.h"

#pragma once
// Behaviour attached to a GameObject. The engine calls the lifecycle hooks:
//   awake + onEnable inside addComponent (when the object is active in the hierarchy; otherwise
//   when it first becomes active), start before the component's first update, then every frame
//   update / lateUpdate (and fixedUpdate per fixed step) while active and enabled;
//   onDisable when it stops being active and enabled; onDestroy when it is destroyed.
// Deactivating the object also ends the routines of its components.

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"
#include "engine/routines/RoutineHandle.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;
class Collider;
class ComponentAccess;

class Component : public Object {
public:
    Component();
    ~Component() override;

    /// The object this component is attached to.
    GameObject& gameObject() const { return *gameObject_; }
    /// The object's transform.
    Transform& transform() const;
    /// The enabled flag of this component itself.
    bool enabled() const { return enabled_; }
    /// Sets the flag; runs onEnable/onDisable when the effective state changes.
    void setEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// True once destroy() was called on it or its object (until the end of the frame).
    bool isMarkedForDestroy() const;
    /// Shortcut to gameObject().getComponent<T>().
    template <class T> T* getComponent() const;
    /// Weak handle to this component.
    Handle<Component> handle() { return Handle<Component>(this); }
    template <class T> Handle<T> handleAs() { return Handle<T>(dynamic_cast<T*>(this)); }
    /// Name of the object (for log lines).
    const std::string& name() const;

    /// Starts a routine owned by this component; it runs at once until its first wait.
    /// Refused (empty handle, warning) while the object is inactive.
    RoutineHandle startRoutine(Routine r);
    /// Ends one routine of this component.
    void stopRoutine(RoutineHandle h);
    /// Ends every routine of this component.
    void stopAllRoutines();

    /// Calls `fn` once after `delay` seconds (game time unless realTime).
    void invoke(std::string key, float delay, std::function<void()> fn, bool realTime = false);
    /// Calls `fn` after `delay` seconds and then every `rate` seconds (game time unless realTime).
    void invokeRepeating(std::string key, float delay, float rate, std::function<void()> fn, bool realTime = false);
    /// Cancels the pending calls named `key`.
    void cancelInvoke(std::string_view key);
    /// Cancels every pending call of this component.
    void cancelInvoke();
    /// True while a call named `key` is pending.
    bool isInvoking(std::string_view key) const;
    /// True while any call is pending.
    bool isInvoking() const;

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The do-nothing versions also tell the frame loop to stop calling them; an override need
    // not (and should not) call them.
    virtual void update() { unusedHooks_ |= kNoUpdate; }
    virtual void lateUpdate() { unusedHooks_ |= kNoLateUpdate; }
    virtual void fixedUpdate() { unusedHooks_ |= kNoFixedUpdate; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}

private:
    friend class ComponentAccess;
    friend class GameObject;

    // Owner handed to the next Component constructed on this thread (set by addComponent).
    static GameObject*& pendingOwner();
    // Brings onEnable/onDisable (and a first awake) in line with enabled && active.
    void refreshState();

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledState_ = false; // onEnable ran and onDisable not yet
    bool marked_ = false;
    bool destroyed_ = false;
    static constexpr unsigned char kNoUpdate = 1, kNoLateUpdate = 2, kNoFixedUpdate = 4;
    unsigned char unusedHooks_ = 0; // hooks found to be the do-nothing versions
};

} // namespace engine

#include "engine/core/GameObject.h"

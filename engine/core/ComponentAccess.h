#pragma once
// Engine-side entry to a component's hooks, for the frame loop and for other engine libraries
// (physics reports triggers through triggerEnter / triggerExit). Not for game code.

#include "engine/core/Component.h"

namespace engine {

class ComponentAccess {
public:
    static void awake(Component& c);
    static void onEnable(Component& c);
    static void start(Component& c);
    static void update(Component& c);
    static void lateUpdate(Component& c);
    static void fixedUpdate(Component& c);
    static void onDisable(Component& c);
    static void onDestroy(Component& c);
    /// Reports that `other` entered a trigger of c's object (or c's object entered `other`).
    static void triggerEnter(Component& c, Collider& other);
    static void triggerExit(Component& c, Collider& other);
    static void applicationPause(Component& c, bool paused);
    static void applicationQuit(Component& c);

    static bool started(const Component& c) { return c.started_; }
    static bool awoken(const Component& c) { return c.awoken_; }
    static bool destroyed(const Component& c) { return c.destroyed_; }
    /// Which of update / lateUpdate / fixedUpdate are known to do nothing (Component's bits).
    static unsigned char unusedHooks(const Component& c) { return c.unusedHooks_; }
    static constexpr unsigned char kNoUpdate = Component::kNoUpdate;
    static constexpr unsigned char kNoLateUpdate = Component::kNoLateUpdate;
    static constexpr unsigned char kNoFixedUpdate = Component::kNoFixedUpdate;
    /// Runs start once if it has not run yet.
    static void ensureStarted(Component& c);
};

} // namespace engine

/*
 * Wraps the hook calls in a CallbackScope, so that while game code runs under an engine the
 * callback depth is above zero and an unforced freeGraveyard leaves torn-down objects in memory.
 * These scopes do not free on exit; that is left to a later call.
 */
#include "engine/core/ComponentAccess.h"

#include "engine/core/CallbackScope.h"

namespace engine {

void ComponentAccess::awake(Component& c) {
    CallbackScope s;
    c.awake();
}
void ComponentAccess::onEnable(Component& c) {
    CallbackScope s;
    c.onEnable();
}
void ComponentAccess::start(Component& c) {
    CallbackScope s;
    c.start();
}
void ComponentAccess::update(Component& c) {
    CallbackScope s;
    c.update();
}
void ComponentAccess::lateUpdate(Component& c) {
    CallbackScope s;
    c.lateUpdate();
}
void ComponentAccess::fixedUpdate(Component& c) {
    CallbackScope s;
    c.fixedUpdate();
}
void ComponentAccess::onDisable(Component& c) {
    CallbackScope s;
    c.onDisable();
}
void ComponentAccess::onDestroy(Component& c) {
    CallbackScope s;
    c.onDestroy();
}
void ComponentAccess::triggerEnter(Component& c, Collider& other) {
    CallbackScope s;
    c.onTriggerEnter(other);
}
void ComponentAccess::triggerExit(Component& c, Collider& other) {
    CallbackScope s;
    c.onTriggerExit(other);
}
void ComponentAccess::applicationPause(Component& c, bool paused) {
    CallbackScope s;
    c.onApplicationPause(paused);
}
void ComponentAccess::applicationQuit(Component& c) {
    CallbackScope s;
    c.onApplicationQuit();
}

void ComponentAccess::ensureStarted(Component& c) {
    if (c.started_ || c.destroyed_) return;
    // Set before start runs, so a start that leads back here does not run twice. Nothing here
    // resets it, so disabling and enabling again does not repeat start.
    c.started_ = true;
    start(c);
}

} // namespace engine

/*
 * Ties a component to its owning object and turns changes of the enabled flag or the object's
 * activity into awake, onEnable and onDisable calls. refreshState compares the wanted state with
 * the last one reported, so the enable and disable hooks run only on a change. Routines and timed
 * calls go to the engine's schedulers under this component's id rather than its pointer.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentAccess.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/routines/TimedCalls.h"

namespace engine {

// A thread-local slot carries the owner into the constructor, so derived classes need no parameter
// for it.
GameObject*& Component::pendingOwner() {
    thread_local GameObject* owner = nullptr;
    return owner;
}

Component::Component() : Object(Kind::Component), gameObject_(pendingOwner()) {
    // Emptied at once so that a component constructed later without addComponent cannot pick up
    // this owner.
    pendingOwner() = nullptr;
    if (!gameObject_) Log::error("Component made outside GameObject::addComponent; it has no object");
}

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::name() const { return gameObject_->name(); }

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy(); }

bool Component::isMarkedForDestroy() const { return marked_ || (gameObject_ && gameObject_->isMarkedForDestroy()); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refreshState();
}

void Component::refreshState() {
    if (destroyed_ || !gameObject_) return;
    // Copied before awake runs, because the lookup afterwards must not read the id from a
    // component that may be gone.
    ObjectId self = id();
    bool active = gameObject_->activeInHierarchy();
    if (active && !awoken_) {
        // Set before the call so that a nested refresh from inside awake does not run awake again.
        awoken_ = true;
        ComponentAccess::awake(*this);
        // awake may have destroyed or deactivated us
        if (!ObjectRegistry::instance().resolve(self) || destroyed_) return;
        active = gameObject_->activeInHierarchy();
    }
    bool want = enabled_ && active;
    if (want == enabledState_) return;
    // Recorded before the hook runs: if onEnable calls setEnabled(false), the nested refresh finds
    // true here and runs onDisable.
    enabledState_ = want;
    // The frame loop keeps only enabled components on its to-start list.
    if (want && !started_) GameObject::structureChanged();
    if (want) ComponentAccess::onEnable(*this);
    else ComponentAccess::onDisable(*this);
}

RoutineHandle Component::startRoutine(Routine r) {
    if (!r.valid()) return {};
    if (destroyed_ || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::warning("Routine couldn't be started because the game object '" +
                     (gameObject_ ? gameObject_->name() : std::string()) + "' is inactive!");
        return {};
    }
    return Engine::get().routines().start(id(), std::move(r));
}

void Component::stopRoutine(RoutineHandle h) {
    // Without this check, a stop after the last engine has gone would make get() start a new one.
    if (!Engine::exists()) return;
    Engine::get().routines().stop(id(), h);
}

void Component::stopAllRoutines() {
    if (!Engine::exists()) return;
    Engine::get().routines().stopAll(id());
}

void Component::invoke(std::string key, float delay, std::function<void()> fn, bool realTime) {
    if (destroyed_) return;
    Engine::get().timedCalls().add(id(), std::move(key), delay, 0, false, realTime, std::move(fn));
}

void Component::invokeRepeating(std::string key, float delay, float rate, std::function<void()> fn, bool realTime) {
    if (destroyed_) return;
    Engine::get().timedCalls().add(id(), std::move(key), delay, rate, true, realTime, std::move(fn));
}

void Component::cancelInvoke(std::string_view key) {
    if (Engine::exists()) Engine::get().timedCalls().cancel(id(), key);
}

void Component::cancelInvoke() {
    if (Engine::exists()) Engine::get().timedCalls().cancelAll(id());
}

bool Component::isInvoking(std::string_view key) const {
    return Engine::exists() && Engine::get().timedCalls().pending(id(), key);
}

bool Component::isInvoking() const { return Engine::exists() && Engine::get().timedCalls().pendingAny(id()); }

} // namespace engine

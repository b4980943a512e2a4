/*
 * Forwards static calls to the engine's PhysicsWorld service, looked up anew each time so that no
 * pointer is kept across engines.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
PhysicsWorld* runningWorld() { return Engine::exists() ? &Engine::get().service<PhysicsWorld>() : nullptr; }
} // namespace

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                           bool includeTriggers) {
    PhysicsWorld* w = runningWorld();
    if (!w) return std::nullopt;
    return w->raycast(origin, direction, maxDistance, layerMask, includeTriggers);
}

Vec3 Physics::gravity() {
    PhysicsWorld* w = runningWorld();
    // Matches the gravity the PhysicsWorld constructor sets; change both together.
    return w ? w->gravity() : Vec3{0, -9.81f, 0};
}

void Physics::setGravity(Vec3 g) {
    // Without an engine the value is dropped, and a world made later starts at its own default.
    if (PhysicsWorld* w = runningWorld()) w->setGravity(g);
}

} // namespace engine

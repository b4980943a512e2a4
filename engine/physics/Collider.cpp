#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

namespace engine {

Collider::~Collider() {
    // Freed while still in the world (no onDisable ran): leave Bullet all the same.
    if (world_) world_->forget(*this);
}

void Collider::setIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    PhysicsWorld* w = world_;
    // Overlaps end when a trigger turns solid (and back), so report them like a disable would.
    if (w) w->remove(*this, true);
    isTrigger_ = trigger;
    // An exit handler may have switched us off or destroyed us.
    if (w && isActiveAndEnabled()) w->add(*this);
}

void Collider::setCenter(Vec3 center) {
    if (center_ == center) return;
    center_ = center;
    shapeChanged();
}

Vec3 Collider::worldCenter() const { return transform().transformPoint(center_); }

void Collider::shapeChanged() {
    if (!world_) return;
    // Overlaps survive a reshape: the next step re-tests them.
    PhysicsWorld* w = world_;
    w->remove(*this, false);
    w->add(*this);
}

void Collider::onEnable() {
    if (Engine::exists() && !Engine::get().shuttingDown()) Engine::get().service<PhysicsWorld>().add(*this);
}

void Collider::onDisable() {
    if (world_) world_->remove(*this, true);
}

void Collider::onDestroy() {
    if (world_) world_->remove(*this, true);
}

} // namespace engine

/*
 * Carries mass, damping, gravity and kinematic settings into a Bullet body that the PhysicsWorld
 * steps. Enabling hands the component to the world; disabling or destroying takes it out. A setter
 * stores its value first and touches Bullet only while body_ exists, so an earlier value waits for
 * the next applySettings(). Switching between kinematic and dynamic goes through rebuildShape(),
 * which takes the body out, refills its compound and adds it again.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace engine {

using namespace bulletmath;

Rigidbody::Rigidbody(float mass) : mass_(mass > 0 ? mass : 1.0f) {
    if (mass <= 0) Log::warning("Rigidbody: mass must be above zero; using 1");
}

Rigidbody::~Rigidbody() {
    if (world_) world_->forget(*this);
}

void Rigidbody::onEnable() {
    if (Engine::exists() && !Engine::get().shuttingDown()) Engine::get().service<PhysicsWorld>().add(*this);
}

void Rigidbody::onDisable() {
    if (world_) world_->remove(*this);
}

void Rigidbody::onDestroy() {
    if (world_) world_->remove(*this);
}

void Rigidbody::setMass(float mass) {
    // Negated so that NaN, which fails every comparison, is refused as well.
    if (!(mass > 0)) {
        Log::warning("Rigidbody '" + name() + "': mass must be above zero; kept " + std::to_string(mass_));
        return;
    }
    mass_ = mass;
    if (body_) applySettings();
}

void Rigidbody::setIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (!body_) return;
    // The body leaves at its transform's pose either way: kinematic bodies follow the transform,
    // and a body released from it starts where it was carried.
    body_->setWorldTransform(pose(transform().position(), transform().rotation()));
    body_->setInterpolationWorldTransform(body_->getWorldTransform());
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    // Recorded as already written, so the world does not take this pose for a move made by code.
    writtenPosition_ = transform().position();
    writtenRotation_ = transform().rotation();
    // Bullet picks the default collision group, static or dynamic, when a body is added, so
    // changed flags alone would leave the old one.
    rebuildShape();
}

void Rigidbody::setUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    // This also wakes a dynamic body, so a sleeping one reacts to the change at once.
    if (body_) applySettings();
}

void Rigidbody::setDrag(float drag) {
    drag_ = std::max(0.0f, drag);
    if (body_) applySettings();
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = std::max(0.0f, drag);
    if (body_) applySettings();
}

Vec3 Rigidbody::velocity() const {
    if (!body_ || isKinematic_) return {};
    return fromBt(body_->getLinearVelocity());
}

void Rigidbody::setVelocity(Vec3 v) {
    if (!body_ || isKinematic_) return;
    wake(); // first: a held body has no mass to move
    body_->setLinearVelocity(toBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
    if (!body_ || isKinematic_) return {};
    return fromBt(body_->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(Vec3 v) {
    if (!body_ || isKinematic_) return;
    wake();
    body_->setAngularVelocity(toBt(v));
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    wake();
    // Bullet divides by mass, so the mass-free modes multiply by it first. With mass 2 and a
    // vector of 10, Force accelerates by 5 and Acceleration by 10; Impulse adds 5 to the velocity
    // and VelocityChange adds 10.
    switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(toBt(force)); break;
    case ForceMode::Acceleration: body_->applyCentralForce(toBt(force * mass_)); break;
    case ForceMode::Impulse: body_->applyCentralImpulse(toBt(force)); break;
    case ForceMode::VelocityChange: body_->applyCentralImpulse(toBt(force * mass_)); break;
    }
}

void Rigidbody::wake() {
    if (frozen_ && world_) world_->thaw(*this);
    body_->activate(true);
    // The world skips steps while it believes everything sleeps.
    if (world_) world_->maybeAwake_ = true;
}

bool Rigidbody::isSleeping() const { return body_ && !isKinematic_ && body_->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::wakeUp() {
    if (body_) wake();
}

void Rigidbody::applySettings() {
    // The real mass is set again below, which ends a held state. Clearing frozen_ here also keeps
    // wake() from calling thaw() and counting the body twice.
    if (frozen_ && world_) --world_->frozenCount_;
    frozen_ = false;
    btVector3 inertia(0, 0, 0);
    if (isKinematic_) {
        body_->setMassProps(0, inertia);
        body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping kinematic body would stop pushing what it touches.
        body_->setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Without shapes the inertia stays zero, which Bullet takes as no rotation from torque.
        if (compound_->getNumChildShapes() > 0) compound_->calculateLocalInertia(mass_, inertia);
        body_->setMassProps(mass_, inertia);
        body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Forced, because setActivationState() does not replace the DISABLE_DEACTIVATION left from
        // a kinematic spell, and the body could never sleep again.
        body_->forceActivationState(ACTIVE_TAG);
        wake();
    }
    // Must follow setMassProps(): it turns the new local inertia into world axes.
    body_->updateInertiaTensor();
    body_->setDamping(drag_, angularDrag_);
    // Own gravity keeps the world from overwriting it when the body is re-added.
    body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // A copy of the world's gravity at this moment; a later change reaches the body only through
    // another setGravity() on it.
    btVector3 g = (useGravity_ && !isKinematic_ && world_) ? world_->bullet().getGravity() : btVector3(0, 0, 0);
    body_->setGravity(g);
}

void Rigidbody::rebuildShape() {
    if (!body_ || !world_) return;
    world_->markMembership();
    btDiscreteDynamicsWorld& w = world_->bullet();
    // Out of the world before its shape changes, so no cached contact refers to a child that is
    // gone.
    if (body_->isInWorld()) w.removeRigidBody(body_.get());
    // Backwards, because Bullet fills a removed slot with the last child, which a forward loop
    // would skip.
    for (int i = compound_->getNumChildShapes(); i-- > 0;) {
        if (auto* c = static_cast<Collider*>(compound_->getChildShape(i)->getUserPointer())) c->body_ = nullptr;
        compound_->removeChildShapeByIndex(i);
    }
    for (Collider* c : gameObject().getComponents<Collider>()) {
        if (c->world_ != world_ || c->isTrigger_) continue;
        // A collider is carried either by its own static object or by this body, not both.
        world_->dropStandalone(*c);
        world_->ensureShape(*c);
        // Read after ensureShape(), which brings the scale up to date. A centre of (0, 1, 0) at
        // scale 2 sits at (0, 2, 0).
        Vec3 offset = c->center_.scaled(c->appliedScale_);
        compound_->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(offset)), c->shape_.get());
        c->body_ = this;
    }
    // Removing children by index does not shrink the bounds, and the inertia computed next is
    // based on them.
    compound_->recalculateLocalAabb();
    // Before the body is added: addRigidBody() reads the kinematic flag for the collision group
    // and the gravity flag to decide whether to set world gravity.
    applySettings();
    if (compound_->getNumChildShapes() > 0) {
        w.addRigidBody(body_.get());
        body_->setUserIndex(kQueryable);
    } else {
        // A body without colliders still falls but touches nothing and no query sees it.
        w.addRigidBody(body_.get(), 0, 0);
        body_->setUserIndex(kHidden);
    }
}

} // namespace engine

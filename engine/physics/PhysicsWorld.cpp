#include "engine/physics/PhysicsWorld.h"

#include "engine/core/ComponentAccess.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <string>

namespace engine {

using namespace bulletmath;

namespace {

// Long enough for any room; Bullet loses precision on endless rays.
constexpr float kMaxRayLength = 10000.0f;
// How far past a changed collider's bounds resting bodies are woken.
constexpr float kWakeMargin = 0.05f;
// A body that stays this close to one pose (metres, radians) for this long (seconds) rests.
constexpr float kRestDistance = 0.05f;
constexpr float kRestAngle = 0.3f;
constexpr float kRestSeconds = 1.0f;
// Resting this long while its pile stays awake, a body is held still on its own.
constexpr float kFreezeSeconds = 3.0f;
// A body touching a held one at this speed (m/s) or more sets it moving again.
constexpr float kThawSpeed = 0.25f;

// Bullet's world, minus the per-step integration of sleeping bodies: their velocities are zero
// while they sleep, so the prediction would only copy their pose over itself. Keeps a room full
// of resting parts from costing every step.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// Bullet's broadphase keeps a moving body under a box a little larger than the body (its
// "fat" bounds) and re-sorts it only when it leaves that box. A new body starts with its exact
// bounds, so the first step re-sorts every body that came since the last: a room of thousands
// rebuilt at once pays that in one frame. Dynamic bodies start fat instead, as they would be
// after their first move; the pairs found are the same ones the first step would find.
class Broadphase : public btDbvtBroadphase {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr, int group,
                                   int mask, btDispatcher* dispatcher) override {
        auto* obj = static_cast<const btCollisionObject*>(userPtr);
        const btRigidBody* body = obj ? btRigidBody::upcast(obj) : nullptr;
        if (!body || body->isStaticOrKinematicObject())
            return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
        // What a step adds: the contact threshold, then the tree's margin on an update.
        const btScalar pad = gContactBreakingThreshold + gDbvtMargin;
        const btVector3 fat(pad, pad, pad);
        btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin - fat, aabbMax + fat, shapeType, userPtr, group, mask,
                                                                 dispatcher);
        // The proxy itself keeps the exact bounds; only the tree's leaf is fat.
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        return proxy;
    }
};

// Wakes every dynamic body the broadphase finds in a box.
struct WakeInBox : btBroadphaseAabbCallback {
    bool woke = false;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        btRigidBody* body = obj ? btRigidBody::upcast(obj) : nullptr;
        if (body && !body->isStaticOrKinematicObject()) {
            body->activate(true);
            woke = true;
        }
        return true;
    }
};

// The collider behind a collision object, or behind one child of a body's compound shape.
Collider* colliderOf(const btCollisionObject* obj, const btCollisionShape* shape, int childIndex) {
    if (!shape) shape = obj->getCollisionShape();
    if (shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        shape = compound->getChildShape(childIndex);
    }
    return static_cast<Collider*>(shape->getUserPointer());
}

bool queryable(const btBroadphaseProxy* proxy) {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return obj && obj->getUserIndex() != kHidden;
}

// Keeps the nearest hit whose collider passes the layer mask and the trigger rule.
struct NearestRay : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    bool includeTriggers;
    Collider* hit = nullptr;
    btVector3 normal{0, 0, 0};

    NearestRay(uint32_t m, bool triggers) : mask(m), includeTriggers(triggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return queryable(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = colliderOf(r.m_collisionObject, nullptr, child);
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        if (c->isTrigger() && !includeTriggers) return m_closestHitFraction;
        int layer = c->gameObject().layer();
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Collects the colliders touching or inside one trigger's object.
struct TriggerOverlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    std::vector<Collider*> hits;

    explicit TriggerOverlaps(const btCollisionObject* s) : self(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != self && queryable(proxy); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
        Collider* c = static_cast<Collider*>(other->getCollisionShape()->getUserPointer());
        if (!c) c = colliderOf(other->getCollisionObject(), nullptr, selfFirst ? index1 : index0);
        if (c && std::find(hits.begin(), hits.end(), c) == hits.end()) hits.push_back(c);
        return 0;
    }
};

} // namespace

PhysicsWorld::PairKey PhysicsWorld::keyOf(const Collider& a, const Collider& b) {
    uint64_t x = a.id().value(), y = b.id().value();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

PhysicsWorld::PhysicsWorld()
    : bodyPool_(std::make_unique<BodyPool>()), config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())), broadphase_(std::make_unique<Broadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())),
      hookName_(Engine::uniqueHookName("engine.physics")) {
    world_->setGravity(btVector3(0, -9.81f, 0));
    // Bounds of what sleeps or stands still are kept current where it moves (sync), so a step
    // or a ray refreshes only moving objects.
    world_->setForceUpdateAllAabbs(false);
    if (Engine::exists()) Engine::get().addHook(Engine::Phase::Physics, hookName_, [this] { step(Time::fixedDeltaTime()); });
}

PhysicsWorld::~PhysicsWorld() {
    if (Engine::exists()) Engine::get().removeHook(hookName_);
    // Components may outlive the world during shutdown; leave them holding nothing of it.
    for (Collider* c : colliders_) {
        dropStandalone(*c);
        c->body_ = nullptr;
        c->world_ = nullptr;
    }
    for (Rigidbody* b : bodies_) {
        if (b->body_ && b->body_->isInWorld()) world_->removeRigidBody(b->body_.get());
        b->body_.reset();
        b->compound_ = nullptr;
        b->world_ = nullptr;
    }
    colliders_.clear();
    bodies_.clear();
}

Vec3 PhysicsWorld::gravity() const { return fromBt(world_->getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
    world_->setGravity(toBt(g));
    for (Rigidbody* b : bodies_) b->applySettings();
}

int PhysicsWorld::bulletObjectCount() const { return world_->getNumCollisionObjects(); }

void PhysicsWorld::step(float dt) {
    if (!(dt > 0)) return;
    // A long frame runs many fixed steps; past the limit the physics lets them go (it runs
    // slow for that frame) rather than make the next frame longer still.
    const uint64_t frame = Time::frameCount();
    if (frame != stepFrame_) {
        stepFrame_ = frame;
        stepsThisFrame_ = 0;
    }
    if (++stepsThisFrame_ > kMaxStepsPerFrame) return;
    // Nothing moved, came or went and every body sleeps: the step would find what the last one
    // found, so a resting room costs next to nothing.
    if (!membershipChanged_ && !maybeAwake_ && Transform::physicsClock() == quietClock_) return;
    const bool joined = membershipChanged_;
    membershipChanged_ = false;
    syncFromTransforms();
    // Things elsewhere in the scene moved (a fan, a label), none of ours: nothing to step.
    if (frozenCount_ > 0) thawDisturbed();
    const bool stepping = kinematicMoved_ || anyBodyAwake();
    if (stepping) {
        world_->stepSimulation(dt, 0);
        ++stepCount_;
        if (frozenCount_ > 0) thawDisturbed();
    }
    if (stepping) writeBack(dt);
    // Triggers test against where everything is now, bodies included.
    syncStandalone();
    if (stepping) world_->updateAabbs();
    syncedClock_ = Transform::physicsClock();
    // Trigger handlers may move or wake things; that counts for the next step.
    quietClock_ = syncedClock_;
    // A kinematic body that moved gets one more step, in which Bullet reads its velocity as zero.
    maybeAwake_ = kinematicMoved_ || anyBodyAwake();
    kinematicMoved_ = false;
    const bool overlapsMayDiffer = stepping || joined || posesTaken_;
    posesTaken_ = false;
    if (overlapsMayDiffer) updateTriggers();
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                bool includeTriggers) {
    Vec3 dir = direction.normalized();
    if (dir == Vec3::zero() || !(maxDistance > 0)) return std::nullopt;
    float length = std::min(maxDistance, kMaxRayLength);
    // Game code may have moved objects since the last step.
    if (Transform::physicsClock() != syncedClock_) {
        syncFromTransforms();
        syncedClock_ = Transform::physicsClock();
    }
    // The same ray into a world where nothing moved, came, went or changed layer since: the
    // player's look ray while the player stands still, once a frame.
    LastRay& last = lastRay_;
    const bool same = last.valid && last.clock == syncedClock_ && last.steps == stepCount_ && last.epoch == epoch_ &&
                      last.layers == GameObject::layerVersion() && last.origin == origin && last.dir == dir &&
                      last.length == length && last.mask == layerMask && last.triggers == includeTriggers;
    if (!same) {
        NearestRay cb(layerMask, includeTriggers);
        world_->rayTest(toBt(origin), toBt(origin + dir * length), cb);
        last = LastRay{};
        if (cb.hit) {
            RaycastHit hit;
            hit.collider = Handle<Collider>(cb.hit);
            hit.gameObject = cb.hit->gameObject().handle();
            hit.distance = float(cb.m_closestHitFraction) * length;
            hit.point = origin + dir * hit.distance;
            hit.normal = fromBt(cb.normal).normalized();
            last.hit = hit;
        }
        last.valid = true;
        last.clock = syncedClock_;
        last.steps = stepCount_;
        last.epoch = epoch_;
        last.layers = GameObject::layerVersion();
        last.origin = origin;
        last.dir = dir;
        last.length = length;
        last.mask = layerMask;
        last.triggers = includeTriggers;
    }
    // A hit whose collider has gone since (or whose object was replaced) is no hit.
    if (last.hit && !(last.hit->collider.get() && last.hit->gameObject.get())) return std::nullopt;
    return last.hit;
}

// ---- membership ----

void PhysicsWorld::ensureShape(Collider& c) {
    Vec3 scale = c.transform().lossyScale();
    if (c.shape_ && c.appliedScale_ == scale) return;
    c.appliedScale_ = scale;
    c.shape_ = c.makeShape(scale);
    c.shape_->setUserPointer(&c);
}

Rigidbody* PhysicsWorld::carrierFor(const Collider& c) const {
    if (c.isTrigger_) return nullptr;
    Rigidbody* b = c.gameObject().getComponent<Rigidbody>();
    return (b && b->world_ == this) ? b : nullptr;
}

void PhysicsWorld::add(Collider& c) {
    if (c.world_ == this) return;
    if (c.world_) c.world_->remove(c, false);
    markMembership();
    c.world_ = this;
    c.transform().carryPhysics(1);
    addMember(colliders_, c);
    ensureShape(c);
    if (Rigidbody* b = carrierFor(c)) b->rebuildShape();
    else makeStandalone(c);
}

void PhysicsWorld::remove(Collider& c, bool reportExits) {
    if (c.world_ != this) return;
    markMembership();
    bool solid = !c.isTrigger_;
    btVector3 min, max;
    bool bounded = solid && boundsOf(c, min, max);
    dropStandalone(c);
    Rigidbody* body = c.body_;
    c.body_ = nullptr;
    c.world_ = nullptr;
    c.transform().carryPhysics(-1);
    eraseMember(colliders_, c);
    if (body) body->rebuildShape();
    c.shape_.reset();
    // What rested on it may fall now; the rest sleeps on.
    if (bounded) wakeBodiesNear(min, max);
    if (!reportExits) return;

    // Its overlaps end now. Each side hears it while its object stays in play, so an object
    // being deactivated or destroyed is not called back on its way out.
    std::vector<TriggerPair> ended;
    uint64_t self = c.id().value();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.first == self || it->first.second == self) {
            ended.push_back(it->second);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    Handle<Collider> me(&c);
    auto inPlay = [](Collider* x) { return x && x->gameObject().activeInHierarchy() && !x->isMarkedForDestroy(); };
    for (const TriggerPair& p : ended) {
        Handle<Collider> other = p.a.id() == c.id() ? p.b : p.a;
        if (Collider* o = other.get(); inPlay(o)) notifyObject(o->gameObject().handle(), me, false, nullptr);
        if (Collider* still = me.get(); inPlay(still) && other.get())
            notifyObject(still->gameObject().handle(), other, false, nullptr);
    }
}

void PhysicsWorld::add(Rigidbody& b) {
    if (b.world_ == this) return;
    if (b.world_) b.world_->remove(b);
    markMembership();
    b.world_ = this;
    b.transform().carryPhysics(1);
    addMember(bodies_, b);
    b.body_ = bodyPool_->make(b.mass_);
    b.compound_ = &BodyPool::compoundOf(*b.body_);
    b.body_->setUserPointer(&b);
    Transform& t = b.transform();
    b.body_->setWorldTransform(pose(t.position(), t.rotation()));
    b.body_->setInterpolationWorldTransform(b.body_->getWorldTransform());
    b.writtenPosition_ = t.position();
    b.writtenRotation_ = t.rotation();
    b.rebuildShape();
}

void PhysicsWorld::remove(Rigidbody& b) {
    if (b.world_ != this) return;
    markMembership();
    dropFrozen(b);
    if (b.body_->isInWorld()) world_->removeRigidBody(b.body_.get());
    for (int i = 0; i < b.compound_->getNumChildShapes(); ++i)
        if (auto* c = static_cast<Collider*>(b.compound_->getChildShape(i)->getUserPointer())) c->body_ = nullptr;
    b.body_.reset();
    b.compound_ = nullptr;
    b.world_ = nullptr;
    b.transform().carryPhysics(-1);
    eraseMember(bodies_, b);
    // Its colliders stay in the world as static ones.
    for (Collider* c : b.gameObject().getComponents<Collider>())
        if (c->world_ == this && !c->object_) makeStandalone(*c);
}

void PhysicsWorld::forget(Collider& c) {
    if (c.world_ != this) return;
    markMembership();
    dropStandalone(c);
    if (c.body_ && c.body_->compound_) c.body_->compound_->removeChildShape(c.shape_.get());
    c.body_ = nullptr;
    c.world_ = nullptr;
    eraseMember(colliders_, c);
    uint64_t self = c.id().value();
    std::erase_if(pairs_, [&](const auto& e) { return e.first.first == self || e.first.second == self; });
}

void PhysicsWorld::forget(Rigidbody& b) {
    if (b.world_ != this) return;
    markMembership();
    dropFrozen(b);
    if (b.body_->isInWorld()) world_->removeRigidBody(b.body_.get());
    for (Collider* c : colliders_)
        if (c->body_ == &b) c->body_ = nullptr;
    b.body_.reset();
    b.compound_ = nullptr;
    b.world_ = nullptr;
    eraseMember(bodies_, b);
}

template <class T> void PhysicsWorld::addMember(std::vector<T*>& list, T& m, std::size_t T::*slot) {
    m.*slot = list.size();
    list.push_back(&m);
}

template <class T> void PhysicsWorld::eraseMember(std::vector<T*>& list, T& m, std::size_t T::*slot) {
    std::size_t i = m.*slot;
    if (i >= list.size() || list[i] != &m) return;
    list[i] = list.back();
    list[i]->*slot = i;
    list.pop_back();
}

void PhysicsWorld::makeStandalone(Collider& c) {
    markMembership();
    ensureShape(c);
    c.object_ = std::make_unique<btCollisionObject>();
    addMember(standalone_, c, &Collider::standaloneSlot_);
    btCollisionObject& obj = *c.object_;
    obj.setCollisionShape(c.shape_.get());
    obj.setUserPointer(&c);
    obj.setUserIndex(kQueryable);
    if (c.isTrigger_) obj.setCollisionFlags(obj.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.appliedPosition_ = c.worldCenter();
    c.appliedRotation_ = c.transform().rotation();
    obj.setWorldTransform(pose(c.appliedPosition_, c.appliedRotation_));
    // Triggers pair with nothing in the broadphase; they are tested on their own after each step.
    if (c.isTrigger_) {
        world_->addCollisionObject(&obj, 0, 0);
    } else {
        world_->addCollisionObject(&obj, btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Static, so asleep: a sleeping body resting on it is then left out of the narrow phase.
        obj.setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::dropStandalone(Collider& c) {
    if (!c.object_) return;
    markMembership();
    world_->removeCollisionObject(c.object_.get());
    c.object_.reset();
    eraseMember(standalone_, c, &Collider::standaloneSlot_);
}

// ---- stepping ----

// Neither sync adds or removes members, so both walk the lists in place.
void PhysicsWorld::syncFromTransforms() {
    const uint64_t now = Transform::changeClock();
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        prefetchBody(i);
        Rigidbody* b = bodies_[i];
        Transform& t = b->transform();
        // Untouched since the last look: nothing to take over. A kinematic body left where it
        // was keeps Bullet's pose, and Bullet reads its velocity as zero.
        if (!t.changedSince(b->syncedAt_)) continue;
        b->syncedAt_ = now;
        Vec3 scale = t.lossyScale();
        for (int i = 0; i < b->compound_->getNumChildShapes(); ++i) {
            auto* c = static_cast<Collider*>(b->compound_->getChildShape(i)->getUserPointer());
            if (c && !(c->appliedScale_ == scale)) {
                b->rebuildShape();
                break;
            }
        }
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (b->isKinematic_) {
            // Only the world transform: Bullet derives the kinematic velocity from the move.
            b->body_->setWorldTransform(pose(p, q));
            kinematicMoved_ = true;
        } else if (!(p == b->writtenPosition_) || !(q == b->writtenRotation_)) {
            b->body_->setWorldTransform(pose(p, q));
            b->body_->setInterpolationWorldTransform(b->body_->getWorldTransform());
            b->body_->activate(true);
            maybeAwake_ = true;
            b->writtenPosition_ = p;
            b->writtenRotation_ = q;
        } else {
            continue;
        }
        posesTaken_ = true;
        // Bounds of what moved only; a ray between steps must see it where it is now.
        if (b->body_->isInWorld()) world_->updateSingleAabb(b->body_.get());
    }
    syncStandalone();
}

void PhysicsWorld::syncStandalone() {
    // Bodies around a moved solid wake where it was and where it is now.
    auto wakeAround = [this](Collider& c) {
        btVector3 min, max;
        if (!c.isTrigger_ && boundsOf(c, min, max)) wakeBodiesNear(min, max);
    };
    const uint64_t now = Transform::changeClock();
    for (std::size_t i = 0; i < standalone_.size(); ++i) {
        Collider* c = standalone_[i];
        if (!c->transform().changedSince(c->syncedAt_)) continue;
        c->syncedAt_ = now;
        if (!(c->appliedScale_ == c->transform().lossyScale())) {
            posesTaken_ = true;
            wakeAround(*c);
            dropStandalone(*c);
            makeStandalone(*c);
            wakeAround(*c);
            // Rebuilt at the end of the list (synced, so skipped there); the last one took its
            // place and is still to be looked at.
            if (standalone_[i] != c) --i;
            continue;
        }
        Vec3 p = c->worldCenter();
        Quat q = c->transform().rotation();
        if (p == c->appliedPosition_ && q == c->appliedRotation_) continue;
        posesTaken_ = true;
        wakeAround(*c);
        c->appliedPosition_ = p;
        c->appliedRotation_ = q;
        c->object_->setWorldTransform(pose(p, q));
        world_->updateSingleAabb(c->object_.get());
        wakeAround(*c);
    }
}

namespace {
// Bodies' components and objects lie wherever they were made; a walk over thousands asks for
// those a few places on first, so their reads overlap instead of each waiting its turn.
constexpr std::size_t kPrefetchAhead = 8;
void prefetchLines(const void* p, std::size_t bytes) {
    const char* first = static_cast<const char*>(p);
    for (const char* at = first; at < first + bytes; at += 64) __builtin_prefetch(at);
    __builtin_prefetch(first + bytes - 1); // the last line when the object starts mid-line
}
} // namespace

void PhysicsWorld::prefetchBody(std::size_t at) const {
    // Two stages: the component first, then (read by now) what it points to.
    if (at + 2 * kPrefetchAhead < bodies_.size()) prefetchLines(bodies_[at + 2 * kPrefetchAhead], sizeof(Rigidbody));
    if (at + kPrefetchAhead < bodies_.size()) {
        GameObject& go = bodies_[at + kPrefetchAhead]->gameObject();
        prefetchLines(&go, sizeof(GameObject));
    }
}

void PhysicsWorld::writeBack(float dt) {
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        prefetchBody(i);
        Rigidbody* b = bodies_[i];
        if (b->isKinematic_ || !b->body_->isActive()) continue;
        const btTransform& tr = b->body_->getWorldTransform();
        settle(*b, tr, dt);
        Transform& t = b->transform();
        t.setPosition(fromBt(tr.getOrigin()));
        t.setRotation(fromBt(tr.getRotation()));
        // Read back what the transform holds, so the next step sees no move from code.
        b->writtenPosition_ = t.position();
        b->writtenRotation_ = t.rotation();
        b->syncedAt_ = Transform::changeClock();
    }
}

void PhysicsWorld::settle(Rigidbody& b, const btTransform& tr, float dt) {
    // Bullet puts a body to sleep after its speed stayed low for a while; in a pile the solver
    // kicks a part now and then without moving it anywhere, and one kick keeps the whole pile
    // awake. So a body that stays within a small distance of where it was for long enough
    // counts as wanting to sleep, whatever its speed; its pile sleeps once all of it does.
    const btVector3& p = tr.getOrigin();
    const btQuaternion q = tr.getRotation();
    // Asleep or out of the world since its last look: a fresh start (it was woken for a reason).
    const bool fresh = b.restStep_ + 1 != stepCount_;
    b.restStep_ = stepCount_;
    const bool near = !fresh && (p - toBt(b.restPosition_)).length2() < kRestDistance * kRestDistance &&
                      q.angleShortestPath(toBt(b.restRotation_)) < kRestAngle;
    if (!near) {
        b.restPosition_ = fromBt(p);
        b.restRotation_ = fromBt(q);
        b.restSeconds_ = 0;
        return;
    }
    b.restSeconds_ += dt;
    if (b.restSeconds_ >= kFreezeSeconds) {
        freeze(b);
        return;
    }
    if (b.restSeconds_ < kRestSeconds || b.body_->getActivationState() != ACTIVE_TAG) return;
    b.body_->setActivationState(WANTS_DEACTIVATION);
    b.body_->setDeactivationTime(kRestSeconds);
}

void PhysicsWorld::freeze(Rigidbody& b) {
    if (b.frozen_ || b.isKinematic_) return;
    b.frozen_ = true;
    ++frozenCount_;
    btRigidBody& body = *b.body_;
    // Zero mass makes Bullet take it as static: it keeps out of islands and is not integrated.
    body.setMassProps(0, btVector3(0, 0, 0));
    body.updateInertiaTensor();
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    body.setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::thaw(Rigidbody& b) {
    if (!b.frozen_) return;
    b.frozen_ = false;
    --frozenCount_;
    btRigidBody& body = *b.body_;
    btVector3 inertia(0, 0, 0);
    if (b.compound_->getNumChildShapes() > 0) b.compound_->calculateLocalInertia(b.mass_, inertia);
    body.setMassProps(b.mass_, inertia);
    body.updateInertiaTensor();
    body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
    b.restSeconds_ = 0;
    maybeAwake_ = true;
}

void PhysicsWorld::dropFrozen(Rigidbody& b) {
    if (b.frozen_) --frozenCount_;
    b.frozen_ = false;
}

void PhysicsWorld::thawDisturbed() {
    // Woken since it was held (a change near it, a move from code, a kinematic body's touch).
    for (Rigidbody* b : bodies_)
        if (b->frozen_ && b->body_->getActivationState() != ISLAND_SLEEPING) thaw(*b);
    // Hit by a moving body. A thawed part moves, so what rests on it thaws on the next step.
    btDispatcher& d = *world_->getDispatcher();
    const float thaw2 = kThawSpeed * kThawSpeed;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btRigidBody* a = btRigidBody::upcast(m->getBody0());
        const btRigidBody* c = btRigidBody::upcast(m->getBody1());
        if (!a || !c) continue;
        auto* ra = static_cast<Rigidbody*>(a->getUserPointer());
        auto* rc = static_cast<Rigidbody*>(c->getUserPointer());
        if (!ra || !rc || ra->frozen_ == rc->frozen_) continue;
        Rigidbody* held = ra->frozen_ ? ra : rc;
        const btRigidBody* mover = ra->frozen_ ? c : a;
        if (mover->isStaticOrKinematicObject() || !mover->isActive()) continue;
        if (mover->getLinearVelocity().length2() >= thaw2) thaw(*held);
    }
}

bool PhysicsWorld::anyBodyAwake() const {
    for (const Rigidbody* b : bodies_)
        if (!b->isKinematic_ && b->body_->isActive()) return true;
    return false;
}

void PhysicsWorld::wakeBodiesNear(const btVector3& min, const btVector3& max) {
    const btVector3 margin(kWakeMargin, kWakeMargin, kWakeMargin);
    WakeInBox cb;
    broadphase_->aabbTest(min - margin, max + margin, cb);
    maybeAwake_ = maybeAwake_ || cb.woke;
}

bool PhysicsWorld::boundsOf(const Collider& c, btVector3& min, btVector3& max) const {
    const btCollisionObject* obj = c.object_ ? c.object_.get() : c.body_ ? c.body_->body_.get() : nullptr;
    const btBroadphaseProxy* proxy = obj ? obj->getBroadphaseHandle() : nullptr;
    if (!proxy) return false;
    min = proxy->m_aabbMin;
    max = proxy->m_aabbMax;
    return true;
}

// ---- triggers ----

void PhysicsWorld::updateTriggers() {
    std::map<PairKey, TriggerPair> found;
    for (Collider* t : colliders_) {
        if (!t->isTrigger_ || !t->object_) continue;
        TriggerOverlaps cb(t->object_.get());
        world_->contactTest(t->object_.get(), cb);
        for (Collider* o : cb.hits) {
            if (o == t || &o->gameObject() == &t->gameObject()) continue;
            found.try_emplace(keyOf(*t, *o), TriggerPair{Handle<Collider>(t), Handle<Collider>(o)});
        }
    }
    std::vector<TriggerPair> exited;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (found.count(it->first)) {
            ++it;
        } else {
            exited.push_back(it->second);
            it = pairs_.erase(it);
        }
    }
    for (const TriggerPair& p : exited) reportTrigger(p, false, nullptr);
    for (auto& [key, p] : found) {
        if (pairs_.count(key)) continue;
        // An earlier handler may have switched one of them off.
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (!a || !b || a->world_ != this || b->world_ != this) continue;
        pairs_.emplace(key, p);
        reportTrigger(p, true, &key);
    }
}

void PhysicsWorld::reportTrigger(const TriggerPair& p, bool enter, const PairKey* key) {
    Collider* a = p.a.get();
    Collider* b = p.b.get();
    if (!a || !b) return;
    Handle<GameObject> ga = a->gameObject().handle();
    Handle<GameObject> gb = b->gameObject().handle();
    notifyObject(ga, p.b, enter, key);
    notifyObject(gb, p.a, enter, key);
}

void PhysicsWorld::notifyObject(Handle<GameObject> target, Handle<Collider> other, bool enter, const PairKey* key) {
    GameObject* go = target.get();
    if (!go) return;
    // Handlers may add or destroy components, so walk a snapshot.
    std::vector<Handle<Component>> comps;
    for (const auto& c : go->components()) comps.push_back(c->handle());
    for (Handle<Component>& h : comps) {
        if (key && !pairs_.count(*key)) return; // a handler already ended this overlap
        Component* comp = h.get();
        Collider* o = other.get();
        if (!o || !target.get()) return;
        if (!comp) continue;
        if (enter) ComponentAccess::triggerEnter(*comp, *o);
        else ComponentAccess::triggerExit(*comp, *o);
    }
}

} // namespace engine

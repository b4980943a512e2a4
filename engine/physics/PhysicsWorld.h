#pragma once
// The engine's physics service: one Bullet dynamics world per Engine. Made on first use through
// Engine::service<PhysicsWorld>(); it steps itself in the Physics phase of every fixed step.
// Each step: colliders and kinematic bodies take their transforms' poses, the world advances,
// dynamic bodies write their poses back, then trigger enters and exits are reported.

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btVector3;
class btTransform;

namespace engine {

class BodyPool;
class Collider;
class Rigidbody;
class GameObject;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const;
    void setGravity(Vec3 g);

    /// Fixed steps of one frame that step the physics; the frame's later ones are skipped.
    static constexpr int kMaxStepsPerFrame = 4;

    /// Advances the world by `dt` seconds (the engine calls it once per fixed step), at most
    /// kMaxStepsPerFrame times a frame.
    void step(float dt);
    /// See Physics::raycast.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool includeTriggers);

    /// Colliders in the world.
    std::size_t colliderCount() const { return colliders_.size(); }
    /// Rigid bodies in the world.
    std::size_t bodyCount() const { return bodies_.size(); }
    /// Objects in the Bullet world (standalone colliders plus bodies).
    int bulletObjectCount() const;
    /// Trigger overlaps currently reported as entered.
    std::size_t triggerPairCount() const { return pairs_.size(); }
    /// The Bullet world itself (engine-internal). Wake bodies through Rigidbody, not on the
    /// Bullet body: a world that believes all sleeps skips its steps.
    btDiscreteDynamicsWorld& bullet() { return *world_; }

private:
    friend class Collider;
    friend class Rigidbody;

    struct TriggerPair {
        Handle<Collider> a;
        Handle<Collider> b;
    };
    using PairKey = std::pair<uint64_t, uint64_t>;

    // Members came, went or changed shape: the next step looks at everything, and no earlier
    // ray answer holds.
    void markMembership() {
        membershipChanged_ = true;
        ++epoch_;
    }
    void add(Collider& c);
    // Takes the collider out; reports the exits of its trigger overlaps when `reportExits`.
    void remove(Collider& c, bool reportExits);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    // Destructor paths: let go without touching the (possibly half torn down) object.
    void forget(Collider& c);
    void forget(Rigidbody& b);
    // Gives a collider its own static Bullet object (triggers, colliders without a body).
    void makeStandalone(Collider& c);
    void dropStandalone(Collider& c);
    // The object's Rigidbody in this world that should carry `c`, or nullptr.
    Rigidbody* carrierFor(const Collider& c) const;

    // Builds the collider's shape for its object's current scale (if not built for it already).
    void ensureShape(Collider& c);
    static PairKey keyOf(const Collider& a, const Collider& b);

    void syncFromTransforms();
    void syncStandalone();
    void writeBack(float dt);
    // Lets a body that has not got anywhere for a while fall asleep with its pile.
    void settle(Rigidbody& b, const btTransform& tr, float dt);
    // Bullet sleeps a touching pile only as a whole, and a big pile always has a part on the
    // move. A part that has rested long is held still on its own: massless and asleep, so it
    // neither joins its neighbours' island nor costs a step. It moves again when woken (code, a
    // change near it, a kinematic push) or hit by a moving body.
    void freeze(Rigidbody& b);
    void thaw(Rigidbody& b);
    // Thaws the held parts that were woken or are hit by a moving body.
    void thawDisturbed();
    // Lets go of the body's held state on its way out of the world.
    void dropFrozen(Rigidbody& b);
    void updateTriggers();
    // True when a dynamic body is not asleep (kinematic ones count only when they moved).
    bool anyBodyAwake() const;
    // Wakes the dynamic bodies whose bounds touch the box (what rests on or against it).
    void wakeBodiesNear(const btVector3& min, const btVector3& max);
    // Bounds of the collider's Bullet side (its own object, or the body carrying it).
    bool boundsOf(const Collider& c, btVector3& min, btVector3& max) const;
    // Constant-time list membership; a member's slot is its index.
    template <class T> static void addMember(std::vector<T*>& list, T& m, std::size_t T::*slot = &T::worldSlot_);
    template <class T> static void eraseMember(std::vector<T*>& list, T& m, std::size_t T::*slot = &T::worldSlot_);
    // Asks early for the components and objects of the bodies a few places after `at` in bodies_.
    void prefetchBody(std::size_t at) const;
    // Tells both objects of the pair; with `key`, stops once a handler has ended the overlap.
    void reportTrigger(const TriggerPair& p, bool enter, const PairKey* key);
    void notifyObject(Handle<GameObject> target, Handle<Collider> other, bool enter, const PairKey* key);

    // First, so it outlasts every body (the destructor lets them go before the rest).
    std::unique_ptr<BodyPool> bodyPool_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<Collider*> colliders_;
    // Those with their own Bullet object (static ones and triggers): the only ones a sync of
    // moved colliders has to look at, not every part's collider.
    std::vector<Collider*> standalone_;
    std::vector<Rigidbody*> bodies_;
    std::map<PairKey, TriggerPair> pairs_;
    int frozenCount_ = 0; // bodies held still by freeze()
    std::string hookName_;
    // Quiet-room shortcut: set when members come, go or change shape; Transform::physicsClock()
    // when the Bullet side last matched every transform, and when a step last left all quiet.
    bool membershipChanged_ = true;
    bool maybeAwake_ = true;      // a body was woken, or was awake after the last step
    bool kinematicMoved_ = false; // a kinematic body took a new pose since the last step
    bool posesTaken_ = false;     // any member took a new pose from its transform since then
    uint64_t stepFrame_ = ~uint64_t(0);
    int stepsThisFrame_ = 0;
    uint64_t stepCount_ = 0; // Bullet steps taken
    uint64_t syncedClock_ = ~uint64_t(0);
    uint64_t quietClock_ = ~uint64_t(0);
    uint64_t epoch_ = 0; // markMembership() calls
    // The last ray's question and answer, and the world's state it was asked in.
    struct LastRay {
        bool valid = false;
        uint64_t clock = 0, steps = 0, epoch = 0, layers = 0;
        Vec3 origin, dir;
        float length = 0;
        uint32_t mask = 0;
        bool triggers = false;
        std::optional<RaycastHit> hit;
    };
    LastRay lastRay_;
};

} // namespace engine

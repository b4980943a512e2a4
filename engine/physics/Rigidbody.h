#pragma once
// A simulated body for its GameObject, built from the enabled, non-trigger colliders on that
// object. Dynamic bodies fall and get pushed, and write their pose back to the transform after
// every physics step; kinematic bodies follow the transform and push dynamic bodies. Moving the
// transform of a dynamic body from code teleports it.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/BodyPool.h"

#include <memory>

class btRigidBody;
class btCompoundShape;

namespace engine {

class PhysicsWorld;

/// How addForce applies its vector.
enum class ForceMode {
    Force,          // mass × distance / time², spread over the next step
    Acceleration,   // distance / time², ignores mass
    Impulse,        // mass × distance / time, at once
    VelocityChange, // distance / time, at once, ignores mass
};

class Rigidbody : public Component {
public:
    /// A dynamic body of `mass` (kg).
    explicit Rigidbody(float mass = 1.0f);
    ~Rigidbody() override;

    float mass() const { return mass_; }
    /// Sets the mass; values at or below zero are refused with a warning.
    void setMass(float mass);
    /// Kinematic bodies ignore forces and gravity and follow their transform.
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    /// Linear damping (0 = none).
    float drag() const { return drag_; }
    void setDrag(float drag);
    /// Angular damping.
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);

    /// World linear velocity (zero while kinematic or outside the world).
    Vec3 velocity() const;
    /// Sets the world linear velocity; ignored while kinematic.
    void setVelocity(Vec3 v);
    /// World angular velocity in radians per second.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 v);
    /// Pushes the body through its centre; ignored while kinematic (the transform drives it then).
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Shortcut for addForce(impulse, ForceMode::Impulse).
    void addImpulse(Vec3 impulse) { addForce(impulse, ForceMode::Impulse); }
    /// True while the simulation has put the resting body to sleep.
    bool isSleeping() const;
    /// Wakes a sleeping body.
    void wakeUp();
    /// True while the body is in the physics world.
    bool inWorld() const { return world_ != nullptr; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;

    // Recollects the shapes of the object's colliders into the compound and re-adds the body.
    void rebuildShape();
    // Mass, inertia, flags and gravity from the current settings.
    void applySettings();
    // Activates the Bullet body and tells the world (needs body_).
    void wake();

    float mass_;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    PhysicsWorld* world_ = nullptr;
    BodyPool::BodyPtr body_;               // in the world's pool
    btCompoundShape* compound_ = nullptr; // body_'s shape, beside it in the pool
    Vec3 writtenPosition_; // pose last written to the transform, to spot moves from code
    Quat writtenRotation_;
    std::size_t worldSlot_ = 0; // index in the world's body list
    uint64_t syncedAt_ = 0;     // Transform::changeClock() when the body last matched its transform
    Vec3 restPosition_;         // pose it has stayed near for restSeconds_ (see PhysicsWorld::settle)
    Quat restRotation_;
    float restSeconds_ = 0;
    bool frozen_ = false;   // resting in an awake pile, held still (see PhysicsWorld::freeze)
    uint64_t restStep_ = 0; // the world's step count at its last look
};

} // namespace engine

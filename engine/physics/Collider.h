#pragma once
// Base of the physics shapes on a GameObject. An enabled collider on an active object is in the
// physics world: alone it is static and follows its object's transform; with a Rigidbody on the
// same object its shape becomes part of that body. Triggers never collide; they report other
// colliders entering and leaving to the components of both objects (onTriggerEnter/Exit).

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    ~Collider() override;

    /// True when the collider only reports overlaps and is passed through.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    /// Centre of the shape in the object's local space.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 center);
    /// Centre of the shape in world space.
    Vec3 worldCenter() const;
    /// The body carrying this collider's shape, or nullptr (static collider or trigger).
    Rigidbody* attachedRigidbody() const { return body_; }
    /// True while the collider takes part in the physics world.
    bool inWorld() const { return world_ != nullptr; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// New Bullet shape around the collider's centre, sized by the object's world `scale`.
    virtual std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) const = 0;
    /// Rebuilds the Bullet side after a shape setting changed.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody;

    Vec3 center_;
    bool isTrigger_ = false;
    PhysicsWorld* world_ = nullptr;             // set while in the world
    std::unique_ptr<btCollisionShape> shape_;   // built for appliedScale_
    std::unique_ptr<btCollisionObject> object_; // own static object when not part of a body
    Rigidbody* body_ = nullptr;                 // body whose compound holds shape_
    Vec3 appliedScale_{1, 1, 1};
    Vec3 appliedPosition_;
    Quat appliedRotation_;
    std::size_t worldSlot_ = 0;      // index in the world's collider list
    std::size_t standaloneSlot_ = 0; // index in its list of colliders with their own object
    uint64_t syncedAt_ = 0;     // Transform::changeClock() when its own object last took the pose
};

} // namespace engine

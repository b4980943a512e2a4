#pragma once
// Position, rotation and scale of a GameObject relative to its parent (local) and to the world.
// World values are computed from the chain of parents when read.

#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }
    /// Parent's transform, or nullptr at the scene root.
    Transform* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        touch();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q.normalized();
        touch();
    }
    Vec3 localEulerAngles() const { return localRotation_.toEuler(); }
    void setLocalEulerAngles(Vec3 e) {
        localRotation_ = Quat::fromEuler(e);
        touch();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touch();
    }

    /// World position.
    Vec3 position() const;
    void setPosition(Vec3 world);
    /// World rotation.
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::fromEuler(e)); }
    /// World scale, ignoring rotation shear.
    Vec3 lossyScale() const;
    /// Sets local position and rotation from world values in one go.
    void setPositionAndRotation(Vec3 world, Quat rot) {
        setPosition(world);
        setRotation(rot);
    }

    /// World direction of local +Z.
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    /// World direction of local +X.
    Vec3 right() const { return rotation() * Vec3::right(); }
    /// World direction of local +Y.
    Vec3 up() const { return rotation() * Vec3::up(); }

    /// Local point to world.
    Vec3 transformPoint(Vec3 local) const;
    /// World point to local.
    Vec3 inverseTransformPoint(Vec3 world) const;
    /// Local direction to world (rotation only).
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    /// World direction to local (rotation only).
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

    /// Turns so forward points at `worldTarget`, keeping world up as up.
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
    /// Rotates by Euler angles in local space.
    void rotate(Vec3 eulerDegrees) { setLocalRotation(localRotation_ * Quat::fromEuler(eulerDegrees)); }
    /// Rotates by Euler angles in world space.
    void rotateWorld(Vec3 eulerDegrees) { setRotation(Quat::fromEuler(eulerDegrees) * rotation()); }
    /// Moves by `delta` in world space.
    void translate(Vec3 delta) { setPosition(position() + delta); }

    // Hierarchy shortcuts to the owner.
    std::size_t childCount() const;
    Transform* child(std::size_t index) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    /// Descendant by "Child/Grandchild" path, or nullptr.
    Transform* find(std::string_view path) const;

    // ---- engine-internal ----
    /// A process-wide count of transform changes; every change takes the next value.
    static uint64_t changeClock() { return clock_; }
    /// True when this transform or a parent changed (or it moved in the hierarchy) after the
    /// clock read `stamp`: its world pose may differ.
    bool changedSince(uint64_t stamp) const;
    /// Records a change that setters do not see (a new parent).
    void touch() {
        changed_ = ++clock_;
        if (physicsMembers_ > 0) physicsClock_ = clock_;
    }
    /// changeClock() at the last change of a transform with physics members at or below it: a
    /// fan spinning on a rack moves nothing the physics holds, so it leaves this alone.
    static uint64_t physicsClock() { return physicsClock_; }
    /// Counts `delta` physics members in or out here and on every parent (the physics world
    /// calls it as colliders and bodies join and leave; GameObject as subtrees move).
    void carryPhysics(int delta) {
        for (Transform* t = this; t; t = t->parent()) t->physicsMembers_ += delta;
    }
    /// Physics members at or below this transform.
    int physicsMembers() const { return physicsMembers_; }

private:
    static inline uint64_t clock_ = 0;
    static inline uint64_t physicsClock_ = 0;
    uint64_t changed_ = 0;
    int physicsMembers_ = 0;
    GameObject* owner_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
};

} // namespace engine

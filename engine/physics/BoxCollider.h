#pragma once
// Box-shaped collider: `size` along the object's local axes around `center`, scaled with the object.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    /// A unit box at the object's origin.
    BoxCollider() = default;
    /// A box of `size` around local `center`.
    explicit BoxCollider(Vec3 size, Vec3 center = Vec3::zero());

    /// Edge lengths in local units (negative values are taken as positive).
    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

protected:
    std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) const override;

private:
    Vec3 size_ = Vec3::one();
};

} // namespace engine

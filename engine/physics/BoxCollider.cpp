#include "engine/physics/BoxCollider.h"

#include "engine/physics/BulletMath.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace engine {

BoxCollider::BoxCollider(Vec3 size, Vec3 center) : size_(bulletmath::absolute(size)) { setCenter(center); }

void BoxCollider::setSize(Vec3 size) {
    size = bulletmath::absolute(size);
    if (size_ == size) return;
    size_ = size;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(Vec3 scale) const {
    // Bullet boxes misbehave when flat, so keep every half extent above a hair.
    Vec3 half = size_.scaled(bulletmath::absolute(scale)) * 0.5f;
    half = {std::max(half.x, 1e-4f), std::max(half.y, 1e-4f), std::max(half.z, 1e-4f)};
    return std::make_unique<btBoxShape>(bulletmath::toBt(half));
}

} // namespace engine

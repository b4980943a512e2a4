/*
 * Stores local values only and works out world values by recursing through the owner's parents at
 * each read. World setters convert through the parent's current pose, so a parent has to be placed
 * before its child is given a world pose. Each setter ends in touch, whose stamps changedSince
 * compares.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
    GameObject* p = owner_->parentPtr();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
    Transform* p = parent();
    localPosition_ = p ? p->inverseTransformPoint(world) : world;
    touch();
}

Quat Transform::rotation() const {
    Transform* p = parent();
    // Normalizing at each level keeps rounding errors from building up along a deep chain.
    return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(Quat world) {
    Transform* p = parent();
    // World is parent times local, so local is the parent's inverse times world; quaternion
    // products do not commute.
    localRotation_ = p ? (p->rotation().inverse() * world).normalized() : world.normalized();
    touch();
}

// A parent's change moves its children without stamping them, so the whole chain is checked. With
// stamp 7, a change numbered 7 is already known and one numbered 8 counts.
bool Transform::changedSince(uint64_t stamp) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t->changed_ > stamp) return true;
    return false;
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? p->lossyScale().scaled(localScale_) : localScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    // Scale, then rotate, then move: (1,0,0) with scale 2, no rotation and position (5,0,0) gives
    // (7,0,0).
    Vec3 inParent = localPosition_ + localRotation_ * local.scaled(localScale_);
    Transform* p = parent();
    return p ? p->transformPoint(inParent) : inParent;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Transform* p = parent();
    // Undoes transformPoint in reverse, outermost parent first: 7 minus 5 is 2, divided by scale 2
    // is 1.
    Vec3 inParent = p ? p->inverseTransformPoint(world) : world;
    Vec3 v = localRotation_.inverse() * (inParent - localPosition_);
    // An axis scaled to zero cannot be undone; it reads 0 instead of infinity or NaN.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

void Transform::lookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 dir = worldTarget - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
    if (dir.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(dir, worldUp));
}

std::size_t Transform::childCount() const { return owner_->childCount(); }

Transform* Transform::child(std::size_t index) const {
    GameObject* c = owner_->childPtr(index);
    return c ? &c->transform() : nullptr;
}

int Transform::siblingIndex() const { return owner_->siblingIndex(); }

void Transform::setSiblingIndex(int index) { owner_->setSiblingIndex(index); }

Transform* Transform::find(std::string_view path) const {
    GameObject* g = owner_->find(path).get();
    return g ? &g->transform() : nullptr;
}

} // namespace engine

#pragma once
// Conversions between engine math and Bullet math (engine-internal).

#include "engine/core/Math.h"

#include <btBulletDynamicsCommon.h>

namespace engine::bulletmath {

// Collision object user index: queries and trigger tests skip kHidden objects.
constexpr int kHidden = 0;
constexpr int kQueryable = 1;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat fromBt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }
inline btTransform pose(Vec3 position, Quat rotation) { return btTransform(toBt(rotation), toBt(position)); }
inline Vec3 absolute(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

} // namespace engine::bulletmath

/*
 * Implements the rotation and stepping maths. Euler angles become quaternions through half-angle
 * products and come back through entries of the rotation matrix. lookRotation builds three axes
 * and has fromMatrix turn them into a quaternion. Rotating a vector and slerp expect unit
 * quaternions, while a zero axis, forward or quaternion gives identity.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace engine {
namespace {

float wrapDegrees(float d) {
    // fmod keeps the sign of d: -450 becomes -90, and the next line lifts it to 270.
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // Values a hair under 360 print and compare as 360; fold them to 0.
    if (d >= 360.0f - 1e-4f || d == 0.0f) d = 0.0f; // also turns -0 into 0
    return d;
}

// Takes the matrix row by row. Each branch makes s four times one component and divides by it, so
// the branch is chosen to keep that component at least about 0.5 in size. A half turn about Y has
// the diagonal -1, 1, -1: the trace is -1, m11 is largest, s is 4 and y is 1.
Quat fromMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) {
    Quat q;
    float trace = m00 + m11 + m22;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return q.normalized();
}

} // namespace

Quat Quat::angleAxis(float deg, Vec3 axis) {
    Vec3 n = axis.normalized();
    if (n == Vec3::zero()) return identity();
    float half = deg * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::fromEuler(Vec3 d) {
    // Applied to a vector: Z first, then X, then Y. Bit for bit angleAxis about each unit axis
    // composed, without normalising the axes: spinning fans ask for it every frame.
    auto about = [](float deg, float& s, float& c) {
        float half = deg * kDeg2Rad * 0.5f;
        s = std::sin(half);
        c = std::cos(half);
    };
    float sx, cx, sy, cy, sz, cz;
    about(d.x, sx, cx);
    about(d.y, sy, cy);
    about(d.z, sz, cz);
    // The rightmost factor acts first. The 0.0f * s terms keep the sign of zero that angleAxis
    // would give, which a plain 0 would lose.
    return Quat{0.0f * sy, sy, 0.0f * sy, cy} * Quat{sx, 0.0f * sx, 0.0f * sx, cx} * Quat{0.0f * sz, 0.0f * sz, sz, cz};
}

Vec3 Quat::toEuler() const {
    Quat q = normalized();
    float m02 = 2 * (q.x * q.z + q.y * q.w);
    float m10 = 2 * (q.x * q.y + q.z * q.w);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.x * q.w);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    // cos(x) from the other two entries of its column keeps precision near the poles.
    float cx = std::sqrt(m02 * m02 + m22 * m22);
    float ex = std::atan2(-m12, cx);
    float ey, ez;
    if (cx > 1e-4f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: the Z turn folds into Y.
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        float m20 = 2 * (q.x * q.z - q.y * q.w);
        // With X at 90 only the difference of Y and Z shows: (90, 30, 10) comes back as about (90,
        // 20, 0), the same rotation.
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {wrapDegrees(ex * kRad2Deg), wrapDegrees(ey * kRad2Deg), wrapDegrees(ez * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f == Vec3::zero()) return identity();
    Vec3 r = up.cross(f).normalized();
    if (r == Vec3::zero()) {
        // Forward parallel to up: pick any perpendicular right.
        r = Vec3::right().cross(f).normalized().cross(f).normalized();
        if (r == Vec3::zero()) r = Vec3::right();
    }
    Vec3 u = f.cross(r);
    return fromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
    // For unit length this equals q * v * inverse(q), with two cross products instead of two
    // quaternion products.
    Vec3 u{x, y, z};
    Vec3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-8f) return identity();
    return {x / l, y / l, z / l, w / l};
}

Quat Quat::inverse() const {
    Quat n = normalized();
    return {-n.x, -n.y, -n.z, n.w};
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = a.dot(b);
    // q and -q are the same rotation; flipping b takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) would be a divisor close to 0, and rounding could push
    // d above 1, where acos gives NaN.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

float Quat::angle(Quat a, Quat b) {
    // fabs treats q and -q as one rotation, so the result stays within 0 to 180.
    float d = std::fabs(a.normalized().dot(b.normalized()));
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float l = d.length();
    // The second test keeps d / l from dividing by zero when maxDelta is negative.
    if (l <= maxDelta || l < 1e-8f) return target;
    return current + d / l * maxDelta;
}

} // namespace engine

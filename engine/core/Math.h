#pragma once
// Small vector math in the engine's convention: left-handed, Y up, Z forward; angles in degrees;
// Euler rotations apply Z first, then X, then Y.

#include <cmath>

namespace engine {

/// Two floats.
struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    /// Euclidean length.
    float length() const { return std::sqrt(x * x + y * y); }

    template <class F> void fields(F&& f) {
        f("x", x);
        f("y", y);
    }
    template <class F> void fields(F&& f) const {
        f("x", x);
        f("y", y);
    }
};

/// Three floats: positions, directions, scales, Euler angles.
struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    /// Dot product.
    constexpr float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    /// Cross product (right = up x forward).
    constexpr Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    /// Euclidean length.
    float length() const { return std::sqrt(dot(*this)); }
    /// Squared length.
    constexpr float sqrLength() const { return dot(*this); }
    /// Unit vector in the same direction; zero stays zero.
    Vec3 normalized() const {
        float l = length();
        return l > 1e-8f ? *this / l : zero();
    }
    /// Component-wise product.
    constexpr Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    /// Distance between two points.
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static constexpr float dot(Vec3 a, Vec3 b) { return a.dot(b); }
    static constexpr Vec3 cross(Vec3 a, Vec3 b) { return a.cross(b); }

    template <class F> void fields(F&& f) {
        f("x", x);
        f("y", y);
        f("z", z);
    }
    template <class F> void fields(F&& f) const {
        f("x", x);
        f("y", y);
        f("z", z);
    }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

/// Unit quaternion rotation.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    /// Rotation from Euler angles in degrees: Z first, then X, then Y.
    static Quat fromEuler(Vec3 degrees);
    static Quat euler(float x, float y, float z) { return fromEuler({x, y, z}); }
    /// Rotation of `deg` degrees about `axis` (clockwise looking along the axis).
    static Quat angleAxis(float deg, Vec3 axis);
    /// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    /// Spherical interpolation, t clamped to [0,1], shortest path.
    static Quat slerp(Quat a, Quat b, float t);
    /// Angle in degrees between two rotations.
    static float angle(Quat a, Quat b);

    /// Euler angles in degrees, each in [0,360).
    Vec3 toEuler() const;
    Vec3 eulerAngles() const { return toEuler(); }
    /// Composition: first `o`, then this.
    Quat operator*(Quat o) const;
    /// Rotates a vector.
    Vec3 operator*(Vec3 v) const;
    /// Inverse rotation (conjugate of the normalised quaternion).
    Quat inverse() const;
    /// Same rotation with unit length.
    Quat normalized() const;
    constexpr float dot(Quat o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    constexpr bool operator==(const Quat&) const = default;

    template <class F> void fields(F&& f) {
        f("x", x);
        f("y", y);
        f("z", z);
        f("w", w);
    }
    template <class F> void fields(F&& f) const {
        f("x", x);
        f("y", y);
        f("z", z);
        f("w", w);
    }
};

/// RGBA colour, components in [0,1].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    constexpr bool operator==(const Color&) const = default;

    template <class F> void fields(F&& f) {
        f("r", r);
        f("g", g);
        f("b", b);
        f("a", a);
    }
    template <class F> void fields(F&& f) const {
        f("r", r);
        f("g", g);
        f("b", b);
        f("a", a);
    }
};

/// Clamps to [lo, hi].
constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
/// Linear interpolation, t clamped to [0,1].
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
/// Linear interpolation without clamping.
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * clamp01(t); }
constexpr Color lerp(Color a, Color b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
/// Where `v` lies between a and b, clamped to [0,1]; 0 when a == b.
constexpr float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }
/// True when the two values differ by less than a small tolerance.
inline bool approximately(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }
inline bool approximately(Vec3 a, Vec3 b, float eps = 1e-4f) { return (a - b).length() <= eps; }
/// Moves `current` towards `target` by at most `maxDelta`.
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);

constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;
constexpr float kRad2Deg = 180.0f / 3.14159265358979323846f;

} // namespace engine

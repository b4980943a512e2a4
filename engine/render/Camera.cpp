/*
 * Converts between pixels and world space in the camera's local frame, where +z points forward. A
 * pixel becomes -1..1 on each axis, is scaled by the view's half height at distance one, then
 * turned and moved by the transform; worldToScreenPoint() runs this backwards. The setters keep
 * the divisors above zero.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
} // namespace

void Camera::setFieldOfView(float degrees) {
    // std::clamp would let NaN through.
    if (!std::isfinite(degrees)) return;
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::setClipPlanes(float nearClip, float farClip) {
    if (!std::isfinite(nearClip) || !std::isfinite(farClip)) return;
    near_ = std::max(nearClip, 0.001f);
    // Measured from the near plane just stored, so (5, 2) gives 5 and 5.001.
    far_ = std::max(farClip, near_ + 0.001f);
}

void Camera::setPixelSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    // At 60 degrees this is 0.577, so the top centre pixel gives local (0, 0.577, 1) and direction
    // (0, 0.5, 0.866) before rotation.
    float halfHeight = std::tan(fieldOfView_ * 0.5f * kDegToRad);
    float nx = 2.0f * screen.x / static_cast<float>(width_) - 1.0f;
    float ny = 2.0f * screen.y / static_cast<float>(height_) - 1.0f;
    Vec3 local{nx * halfHeight * aspect(), ny * halfHeight, 1.0f};
    const Transform& t = transform();
    // The ray starts on the near plane, like a pick through the screen would.
    Vec3 originLocal = local * near_;
    Vec3 origin = t.position() + t.rotation() * originLocal;
    return Ray{origin, (t.rotation() * local).normalized()};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Transform& t = transform();
    Vec3 local = t.rotation().inverse() * (world - t.position());
    float halfHeight = std::tan(fieldOfView_ * 0.5f * kDegToRad);
    // Avoids dividing by zero in the camera's own plane; the returned z stays unchanged. Behind
    // the camera the negative depth mirrors x and y, so check z first.
    float depth = std::abs(local.z) < 1e-6f ? 1e-6f : local.z;
    float nx = local.x / (depth * halfHeight * aspect());
    float ny = local.y / (depth * halfHeight);
    return {(nx + 1.0f) * 0.5f * static_cast<float>(width_), (ny + 1.0f) * 0.5f * static_cast<float>(height_), local.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    float halfHeight = std::tan(fieldOfView_ * 0.5f * kDegToRad);
    float nx = 2.0f * screen.x / static_cast<float>(width_) - 1.0f;
    float ny = 2.0f * screen.y / static_cast<float>(height_) - 1.0f;
    // At z = 0 every pixel lands on the camera's position.
    Vec3 local{nx * halfHeight * aspect() * screen.z, ny * halfHeight * screen.z, screen.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Camera* Camera::current() {
    if (!Engine::exists()) return nullptr;
    for (Camera* c : SceneManager::get().findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && c->isActive()) return c;
    return nullptr;
}

} // namespace engine

#pragma once
// A view into the world: perspective projection from its object's pose. Headless it only holds
// data; the desktop backend draws from the active camera. Screen points are in pixels with the
// origin at the bottom left, z the distance in front of the camera.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
};

class Camera : public Component {
public:
    /// Whether this camera is the one the player sees through.
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    /// Vertical field of view in degrees (clamped to 1..179).
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees);
    float nearClip() const { return near_; }
    float farClip() const { return far_; }
    /// Clip distances; near at least 0.001 and far beyond near.
    void setClipPlanes(float nearClip, float farClip);
    /// Size of the target in pixels (default 1280 x 720).
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    void setPixelSize(int width, int height);
    float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }

    /// Ray from the near plane through the screen point.
    Ray screenPointToRay(Vec2 screen) const;
    /// Screen point of a world point; z < 0 means it lies behind the camera.
    Vec3 worldToScreenPoint(Vec3 world) const;
    /// World point at the screen point, `screen.z` in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;

    /// The first active camera of an active object in the loaded scenes, or nullptr.
    static Camera* current();

private:
    bool active_ = true;
    float fieldOfView_ = 60;
    float near_ = 0.1f;
    float far_ = 1000;
    int width_ = 1280;
    int height_ = 720;
};

} // namespace engine

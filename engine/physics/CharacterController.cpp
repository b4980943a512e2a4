#include "engine/physics/CharacterController.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {
constexpr float kSkin = 0.02f;
} // namespace

// Free distance along `direction` before the body touches something, probed at the knees,
// the waist and the head, from the centre and both side edges.
float CharacterController::clearance(Vec3 feet, Vec3 direction, float distance) const {
    const Vec3 side = Vec3::cross(Vec3::up(), direction).normalized() * (radius * 0.9f);
    float best = distance;
    const std::array<float, 3> heights = {stepHeight + 0.05f, height * 0.5f, height - 0.1f};
    for (float h : heights) {
        for (float s : {-1.0f, 0.0f, 1.0f}) {
            const Vec3 origin = feet + Vec3{0, h, 0} + side * s;
            if (auto hit = Physics::raycast(origin, direction, distance + radius + kSkin, layerMask))
                best = std::min(best, std::max(0.0f, hit->distance - radius - kSkin));
        }
    }
    return best;
}

Vec3 CharacterController::move(Vec3 motion) {
    Transform& t = transform();
    Vec3 feet = t.position();
    const Vec3 start = feet;
    for (int axis = 0; axis < 2; ++axis) {
        const float amount = axis == 0 ? motion.x : motion.z;
        if (std::fabs(amount) < 1e-6f) continue;
        const Vec3 dir = axis == 0 ? Vec3{amount > 0 ? 1.0f : -1.0f, 0, 0} : Vec3{0, 0, amount > 0 ? 1.0f : -1.0f};
        const float free = clearance(feet, dir, std::fabs(amount));
        feet += dir * free;
    }
    if (boundsMin && boundsMax) {
        feet.x = std::clamp(feet.x, boundsMin->x + radius, boundsMax->x - radius);
        feet.z = std::clamp(feet.z, boundsMin->z + radius, boundsMax->z - radius);
    }
    // Ground: the highest surface under the feet within a step up and a fall of `motion.y`.
    const float fall = std::max(0.0f, -motion.y) + stepHeight;
    grounded_ = false;
    if (auto hit = Physics::raycast(feet + Vec3{0, stepHeight + 0.01f, 0}, Vec3::down(), stepHeight + 0.01f + fall, layerMask)) {
        feet.y = hit->point.y;
        grounded_ = true;
    } else {
        feet.y += motion.y;
    }
    t.setPosition(feet);
    return feet - start;
}

void CharacterController::turn(float degrees) { transform().rotateWorld({0, degrees, 0}); }

} // namespace engine

#pragma once
// A kinematic first-person body: moves by what it is asked, stops at colliders instead of
// pushing them, keeps its feet on the ground below it and stays inside optional bounds. It owns
// no rigid body: walls decide, the player never shoves a rack across the room.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <optional>

namespace engine {

class CharacterController : public Component {
public:
    /// Horizontal half-width of the body, metres.
    float radius = 0.3f;
    /// Height from the feet (the object's origin) to the top of the head.
    float height = 1.8f;
    /// Highest step walked onto without a jump.
    float stepHeight = 0.3f;
    /// Layers the body collides with (clear the player's own layer).
    uint32_t layerMask = 0xffffffffu;
    /// Keeps the feet inside this box on x and z (from min to max) when set.
    std::optional<Vec3> boundsMin;
    std::optional<Vec3> boundsMax;

    /// Moves by `motion` (world metres); each horizontal axis stops at the first collider in
    /// the way, so walking into a wall at an angle slides along it. Returns the motion made.
    Vec3 move(Vec3 motion);
    /// Turns the body about world up by `degrees` (yaw only; the head pitches on its own).
    void turn(float degrees);
    /// True when ground was found below the feet by the last move.
    bool isGrounded() const { return grounded_; }

private:
    float clearance(Vec3 feet, Vec3 direction, float distance) const;
    bool grounded_ = false;
};

} // namespace engine

#pragma once
// Queries against the running engine's physics world.

#include "engine/physics/RaycastHit.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace engine {

class Physics {
public:
    /// Layer that default ray casts skip.
    static constexpr int kIgnoreRaycastLayer = 2;
    /// Every layer.
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    /// Every layer but "ignore raycast".
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// First collider along the ray from `origin` in `direction`, at most `maxDistance` away, on
    /// a layer whose bit is set in `layerMask`. Triggers are skipped unless `includeTriggers`.
    /// None without a running engine, for a zero direction, or when nothing is hit.
    static std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                             uint32_t layerMask = kDefaultRaycastLayers, bool includeTriggers = false);
    /// Gravity of the running world (default (0, -9.81, 0)).
    static Vec3 gravity();
    static void setGravity(Vec3 g);
};

} // namespace engine

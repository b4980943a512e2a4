#pragma once
// What a ray cast hit first.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine {

struct RaycastHit {
    Handle<Collider> collider;     // the collider hit
    Handle<GameObject> gameObject; // the collider's object
    Vec3 point;                    // world point of impact
    Vec3 normal;                   // world surface normal at the point
    float distance = 0;            // from the ray origin to the point
};

} // namespace engine

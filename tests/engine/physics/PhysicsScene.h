#pragma once
// Small scene-building helpers shared by the physics tests.

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <string>

namespace engine::testing {

/// A root object at `position` carrying a box of `size`.
inline Handle<GameObject> makeBox(const std::string& name, Vec3 position, Vec3 size = Vec3::one(), int layer = 0) {
    Handle<GameObject> go = GameObject::create(name);
    go->setLayer(layer);
    go->transform().setPosition(position);
    go->addComponent<BoxCollider>(size);
    return go;
}

} // namespace engine::testing

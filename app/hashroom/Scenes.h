#pragma once
// Every scene the game can load, registered by name. Add each new scene builder in Scenes.cpp.

namespace engine {
class SceneManager;
} // namespace engine

namespace hashroom {

/// Registers the game's scenes; "Empty" is a scene with no objects, for scripts and tests.
void registerScenes(engine::SceneManager& scenes);

} // namespace hashroom

#include "app/hashroom/Scenes.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/gameplay/GamePlayScene.h"

namespace hashroom {

void registerScenes(engine::SceneManager& scenes) {
    scenes.registerScene("Empty", [](engine::Scene&) {});
    // Game scenes are registered here as they are written.
    GamePlayScene::Register(scenes);
}

} // namespace hashroom

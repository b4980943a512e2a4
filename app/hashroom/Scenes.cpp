#include "app/hashroom/Scenes.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "framework/levels/LevelScenes.h"
#include "framework/screens/FrameworkScenes.h"
#include "game/gameplay/GamePlayScene.h"

namespace hashroom {

void registerScenes(engine::SceneManager& scenes) {
    scenes.registerScene("Empty", [](engine::Scene&) {});
    // "SplashScreen", "MainMenu", "LoadingScreen" (and the fader templates).
    FrameworkScenes::Register(scenes);
    LevelScenes::Register(scenes);  // "LevelSelection", "PlayerSelection"
    // Game scenes are registered here as they are written.
    GamePlayScene::Register(scenes);
}

} // namespace hashroom

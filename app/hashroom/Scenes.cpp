#include "app/hashroom/Scenes.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "framework/startup/FrameworkStartup.h"
#include "game/Game.h"

namespace hashroom {

void registerScenes(engine::SceneManager& scenes) {
    scenes.registerScene("Empty", [](engine::Scene&) {});
    // "SplashScreen", "MainMenu", "LoadingScreen" (and the fader templates).
    FrameworkStartup::RegisterScenes(scenes);
    // The game's own scenes ("GamePlay").
    Game::RegisterScenes(scenes);
}

} // namespace hashroom

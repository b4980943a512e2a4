/*
 * Forwards the executable's three setup calls to the scene, console and calendar code of the game.
 */
#include "game/Game.h"

#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GameCommands.h"
#include "game/gameplay/GamePlayScene.h"
#include "game/gameplay/UIManager.h"

#include <cstdio>
#include <string>

// Both headers carry this date; the build stops if they drift apart.
static_assert(Game::kHeadlessStart == GameCalendar::kHeadlessStart);

void Game::RegisterScenes(engine::SceneManager& scenes) { GamePlayScene::Register(scenes); }

void Game::RegisterCommands(engine::Console& console) {
    GameCommands::Register(console);
    // Notifications go through this static hook, so registering again just replaces it.
    UIManager::notificationEcho = [](const std::string& text) { std::fprintf(stdout, "[hud] %s\n", text.c_str()); };
}

void Game::SetCalendar(std::optional<engine::DateTime> today) { GameCalendar::SetFixedToday(today); }

#pragma once
// Builds the level and character screens ("LevelSelection", "PlayerSelection") and the level
// controller with its panels for a gameplay scene, all from the level catalogue.
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "framework/levels/GamePlayUI.h"
#include "framework/levels/LevelCatalog.h"

namespace engine {
class Scene;
class SceneManager;
} // namespace engine

class PB_GameController;

class LevelScenes {
public:
    /// Where a character's portrait lies, by its name: "<folder><PlayerName>".
    static constexpr std::string_view PortraitFolder = "framework/Characters/";
    /// Registers the two screens and the store's template with `scenes`.
    static void Register(engine::SceneManager& scenes);
    static void BuildLevelSelection(engine::Scene& scene);
    static void BuildPlayerSelection(engine::Scene& scene);
    /// A "GameController" object with the controller configured from `catalog`, its panels under
    /// `hud`, and `players` as the characters it switches between.
    static PB_GameController& BuildGameController(const LevelCatalog& catalog, std::vector<PlayerAttributesGameplay> players,
                                                  engine::Handle<engine::GameObject> hud);
};

/*
 * Turns catalogue text into a level that tests can play. The constructor registers a "GamePlay"
 * builder, which parses the two JSON members at every load, creates an object for each player and
 * has LevelScenes build the controller. play() fills in the GameManager fields before it loads the
 * scene, then returns the controller found there. Reports from the controller pass through the
 * static LevelEcho into echoed, where tests search for them.
 */
#pragma once
// A framework world with a gameplay scene holding the level controller built from a small
// catalogue (two levels: three timed objectives with coin and gem rewards, then one untimed
// objective), and the "[level]" lines the controller reports.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/levels/LevelCatalog.h"
#include "framework/levels/LevelScenes.h"
#include "framework/levels/PB_GameController.h"
#include "framework/screens/FrameworkScenes.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace hr_test {

// The tests depend on these numbers: 2 minutes are the 120 seconds behind the reward edges, the
// delays of 1 second fit into runs of 2.2 seconds, and the first reason is the one for running out
// of time. The gem ranges overlap from 50 to 100, while the coin ranges do not.
inline constexpr const char* kTestLevels = R"({
  "PreviousScene": "MainMenu", "NextScene": "GamePlay", "EnableLoadingScreen": false,
  "GameWinDelay": 1, "GameLooseDelay": 1, "EnableBriefing": false,
  "Reasons": [{"Icon": "Clock", "Reason": "Time is up."}, {"Icon": "Bill", "Reason": "The bill was not paid."}],
  "SurvivalLevel": {"LevelName": "Free room"},
  "Levels": [
    {"LevelName": "First steps", "LevelBrief": "Three steps.", "EnableTimer": true, "Minutes": 2, "Seconds": 0,
     "Objectives": [{"Instruction": "Step one"}, {"Instruction": "Step two"}, {"Instruction": "Step three"}],
     "EnableRewards": true,
     "LevelRewards": [
       {"RewardType": "Coins", "RewardConditions": [{"MinMaxTime": [0, 49], "RewardAmount": 50},
                                                     {"MinMaxTime": [50, 74], "RewardAmount": 100},
                                                     {"MinMaxTime": [75, 100], "RewardAmount": 200}]},
       {"RewardType": "Gems", "RewardConditions": [{"MinMaxTime": [0, 100], "RewardAmount": 1},
                                                    {"MinMaxTime": [50, 100], "RewardAmount": 3}]}]},
    {"LevelName": "Last", "Objectives": [{"Instruction": "Only step"}]}
  ]
})";

class LevelsWorld : public FrameworkWorld {
public:
    std::vector<std::string> echoed;
    // Both texts are read when the scene is built, so a test can replace them after construction
    // as long as it does so before loading.
    std::string levelsJson = kTestLevels;
    std::string playersJson = R"({"Players": [{"PlayerName": "A"}, {"PlayerName": "B"}]})";

    LevelsWorld() {
        // LevelEcho is static and captures this world, so only one world should exist at a time.
        PB_GameController::LevelEcho = [this](const std::string& t) { echoed.push_back(t); };
        FrameworkScenes::Register(scenes());
        scenes().registerScene("GamePlay", [this](engine::Scene&) {
            LevelCatalog c = LevelCatalog::Parse(levelsJson, playersJson, nullptr);
            std::vector<PlayerAttributesGameplay> players;
            for (const PlayerAttributes& p : c.Players) {
                Handle<engine::GameObject> o = engine::GameObject::create(p.PlayerName);
                players.push_back({o, Handle<engine::CanvasGroup>(&o->addComponent<engine::CanvasGroup>())});
            }
            LevelScenes::BuildGameController(c, players, engine::GameObject::create("HUD"));
        });
    }
    // Clears the callback, which would otherwise point to a destroyed world.
    ~LevelsWorld() { PB_GameController::LevelEcho = nullptr; }

    template <class T> using Handle = engine::Handle<T>;

    /// Starts "GamePlay" in level mode at `level`, as the selection screens hand it over.
    PB_GameController& play(int level, Scenes from = Scenes::LevelSelection) {
        GameManager& gm = GameManager::Instance();
        gm.CurrentLevel = level;
        gm.CurrentGameMode = GameMode::LevelMode;
        gm.SessionStartScene = from;
        load("GamePlay");
        // The reference belongs to the loaded scene. Call Find() again after another load.
        return *PB_GameController::Find();
    }
    // Relies on findByName giving null for a panel that is hidden, as the pause menu is after
    // resuming.
    bool shown(const std::string& name) { return scenes().findByName(name).get() != nullptr; }
    // Lines stay in the list across loads, so clear echoed before waiting for one that has already
    // appeared.
    bool echoedLine(const std::string& part) const {
        for (const auto& l : echoed)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

} // namespace hr_test

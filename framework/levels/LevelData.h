#pragma once
// What describes one level of the level controller: its content object, brief, players and
// items to place, objectives in order, optional timer, time-based rewards. Plain records, filled
// from the level catalogue (LevelCatalog) by the scene that owns the controller.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "framework/core/SharedEnums.h"

struct PlayerSpawn {
    int32_t PlayerIndex = 0; ///< 0-based index into the controller's Players
    engine::Handle<engine::GameObject> SpawnPoint;
};

struct ItemSpawner {
    engine::Handle<engine::GameObject> Item;
    engine::Handle<engine::GameObject> SpawnPoint;
};

/// What completes an objective, read by the game (the framework only carries it).
struct ObjectiveGoal {
    std::string Kind;   ///< e.g. "Buy", "Unbox", "Mine"; empty: completed by a direct report only
    std::string Target; ///< a name the kind needs (a product), else empty
    float Amount = 0;   ///< a quantity the kind needs (coins, dollars), else 0
};

struct ObjectivesInfo {
    std::string Instruction;
    engine::Handle<engine::GameObject> ObjectiveMarker;
    std::function<void()> OnObjectiveComplete;
    ObjectiveGoal Goal;
};

struct RewardInfo {
    engine::Vec2 MinMaxTime; ///< lowest and highest percentage of level time left, inclusive
    int32_t RewardAmount = 0;
};

struct RewardData {
    CurrencyTypes RewardType = CurrencyTypes::Coins;
    std::vector<RewardInfo> RewardConditions;
};

struct LevelData {
    std::string LevelName;
    engine::Handle<engine::GameObject> LevelObject;
    std::string LevelBrief;
    PlayerSpawn PrimaryPlayer;
    bool EnableSecondaryPlayers = false;
    std::vector<PlayerSpawn> SecondaryPlayers;
    std::vector<ItemSpawner> Items;
    std::vector<ObjectivesInfo> Objectives;
    bool EnableTimer = false;
    int32_t Minutes = 0;
    int32_t Seconds = 0;
    bool EnableRewards = false;
    std::vector<RewardData> LevelRewards;
};

struct GameOverReason {
    std::string Icon; ///< sprite name
    std::string Reason;
};

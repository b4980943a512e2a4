#pragma once
// The game's levels and characters as data: the asset "framework/Levels" (levels, survival
// level, reasons for losing, controller choices) and "framework/Players" (characters and their
// attribute names). What is malformed is reported with its place in the file and left out.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/SharedEnums.h"
#include "framework/levels/LevelData.h"
#include "framework/levels/PlayerAttributes.h"

struct LevelCatalog {
    static constexpr std::string_view LevelsAsset = "framework/Levels";
    static constexpr std::string_view PlayersAsset = "framework/Players";

    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::GamePlay;
    bool EnableLoadingScreen = true;
    bool EnableBriefing = true;
    bool EnableReason = true;
    float GameWinDelay = 1;
    float GameLooseDelay = 1;
    struct Screen {
        Scenes PreviousScene;
        Scenes NextScene;
        bool EnableLoadingScreen;
        bool EnableLevelInfo = true;
        float HighlightOffset = 4;
    };
    Screen LevelSelection{Scenes::MainMenu, Scenes::PlayerSelection, false};
    Screen PlayerSelection{Scenes::LevelSelection, Scenes::GamePlay, true};
    std::vector<LevelData> Levels;
    LevelData SurvivalLevel;
    std::vector<GameOverReason> Reasons;
    std::vector<std::string> AttributeNames;
    /// Captions of the screens' buttons and labels by object name.
    std::map<std::string, std::string> Labels;
    std::vector<PlayerAttributes> Players;

    /// Both assets; a missing or unreadable one leaves its part empty, with an error.
    static LevelCatalog Load();
    /// From the two files' texts (tests); `errors` receives one line per fault.
    static LevelCatalog Parse(std::string_view levelsJson, std::string_view playersJson, std::vector<std::string>* errors);
    /// Index of the level named `name` (1-based), or none.
    std::optional<int> LevelNumber(std::string_view name) const;
    /// The caption for object `name`, or the name itself.
    std::string Label(const std::string& name) const;
};

#pragma once
// Per-game choices of the three framework screens (what the editor would hold), read from the
// data asset "PelworthStudio/Screens/Screens". What is missing or unreadable keeps its default,
// with a warning.
#include <string>
#include <string_view>

#include "framework/core/SharedEnums.h"

enum class LoadingTypes : int32_t { Bar = 0, Icon = 1 };

struct ScreenSettings {
    static constexpr std::string_view AssetPath = "PelworthStudio/Screens/Screens";

    // splash
    Scenes SplashNextScene = Scenes::MainMenu;
    float SplashWaitTime = 3;
    // main menu
    Scenes MenuNextScene = Scenes::MainMenu;
    bool EnableLoadingScreen = true;
    bool EnableSurvivalMode = false;
    Scenes SurvivalModeScene = Scenes::GamePlay;
    std::string MenuBackdrop; // texture asset shown behind the menu; none: a plain page
    // loading screen
    float DelayTime = 3;
    LoadingTypes LoadingType = LoadingTypes::Bar;

    static ScreenSettings Load();
};

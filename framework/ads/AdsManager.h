#pragma once
// The game's one way to ask for ads: a stateless static facade over the mediation controller.
// Full-screen requests name a placement; the facade looks it up in PBSettings and picks a
// network interstitial, a house ad or a mix.

#include <string>

#include "framework/core/SharedEnums.h"

class AdsManager {
public:
    /// Shows the placement's ad; false only when the placement is not defined.
    static bool ShowAds(PlacementNames placementName);
    static void ShowAdvertisement(PlacementNames placementName);
    static void ShowHouseAdvertisement(PlacementNames placementName);
    static void ShowHouseAdvertisementConditional(PlacementNames placementName);
    static void ShowBanner(PlacementNames placementName);
    static void HideBanner();
    static void ShowMRECBanner();
    static void HideMRECBanner();
    static void ShowCrosspromoIcon();
    static void HideCrosspromoIcon();
    static void ShowCrosspromoVideo();
    static void HideCrosspromoVideo();
    static bool IsRewardVideoAvailable();
    static void ShowRewardedVideo();
    static void SceneLoadEvent(const std::string& CurrentScene);
    static void LevelStartEvent(int levelIndex);
    static void LevelCompletedEvent(int levelIndex);
    static void LevelFailedEvent(int levelIndex);
    /// True when a mediation controller exists; warns otherwise.
    static bool IsAHAvailable();
    /// The controller's IsInitialized before this call; asks an uninitialised one to initialise.
    static bool IsAHInitialized();
};

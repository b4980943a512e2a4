#include "framework/ads/AdsManager.h"

#include "framework/core/SharedUtils.h"
#include "mediation/AdHarbor.h"

// Placeholder: forwards to a controller that never has ads yet. The placement logic lands with
// the product-server work without changing callers.

bool AdsManager::ShowAds(PlacementNames placementName) {
    SharedUtils::ShowMessage_PB("ShowAds requested for " + std::string(EnumName(placementName)));
    return true;
}
void AdsManager::ShowAdvertisement(PlacementNames) {}
void AdsManager::ShowHouseAdvertisement(PlacementNames) {}
void AdsManager::ShowHouseAdvertisementConditional(PlacementNames) {}
void AdsManager::ShowBanner(PlacementNames) {}
void AdsManager::HideBanner() {}
void AdsManager::ShowMRECBanner() {}
void AdsManager::HideMRECBanner() {}
void AdsManager::ShowCrosspromoIcon() {}
void AdsManager::HideCrosspromoIcon() {}
void AdsManager::ShowCrosspromoVideo() {}
void AdsManager::HideCrosspromoVideo() {}
bool AdsManager::IsRewardVideoAvailable() {
    AdHarbor* ah = AdHarbor::Instance();
    return ah != nullptr && ah->IsRewardedVideoAvailable();
}
void AdsManager::ShowRewardedVideo() {
    if (IsAHAvailable() && IsAHInitialized()) AdHarbor::Instance()->ShowRewardedVideo();
}
void AdsManager::SceneLoadEvent(const std::string&) {}
void AdsManager::LevelStartEvent(int) {}
void AdsManager::LevelCompletedEvent(int) {}
void AdsManager::LevelFailedEvent(int) {}
bool AdsManager::IsAHAvailable() {
    if (AdHarbor::Instance() != nullptr) return true;
    SharedUtils::ShowWarning_PB("AdHarbor Instance Not Available !");
    return false;
}
bool AdsManager::IsAHInitialized() {
    AdHarbor* ah = AdHarbor::Instance();
    if (ah == nullptr) return false;
    bool was = ah->IsInitialized;
    if (!was) {
        SharedUtils::ShowWarning_PB("AdHarbor Instance Not Initialized !");
        ah->Initialize();
    }
    return was;
}

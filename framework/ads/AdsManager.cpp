/*
 * Turns the game's ad requests and level events into calls on the mediation controller. ShowAds()
 * resolves a placement and takes the network, house or conditional path; the house path falls back
 * to a network interstitial when neither house ad can be shown. Most calls first pass ready(),
 * which warns when the controller is missing and asks an uninitialised one to initialise, so a
 * request made too early is dropped, not queued. The one value kept between calls is the
 * conditional counter in the save data.
 */
#include "framework/ads/AdsManager.h"

#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "mediation/AdHarbor.h"

namespace {

std::string nameOf(PlacementNames placement) { return std::string(EnumName(placement)); }

// Missing save data counts as ads not removed.
bool adsRemoved() { return SaveData::Instance && SaveData::Instance->RemoveAds; }

// Available, then initialised, stopping at the first false.
bool ready() { return AdsManager::IsAHAvailable() && AdsManager::IsAHInitialized(); }

} // namespace

// True means that the placement is defined, not that an ad appeared: switched-off ads, or a path
// that finds no ready controller, return true as well.
bool AdsManager::ShowAds(PlacementNames placementName) {
    std::optional<AdPlacements> placement = PBSettings::GetPlacementByName(placementName);
    if (!placement) {
        SharedUtils::ShowWarning_PB("Placement not defined for " + nameOf(placementName) + " in PBSettings !");
        return false;
    }
    if (!PBSettings::IsAdvertisementsEnabled()) {
        SharedUtils::ShowWarning_PB("Ads are turned off for this Project !");
        return true;
    }
    if (!placement->Use) {
        SharedUtils::ShowMessage_PB("Ads are turned off for this Placement !");
        return true;
    }
    switch (placement->PlacementType) {
    case PlacementTypes::Network: ShowAdvertisement(placement->PlacementName); break;
    case PlacementTypes::CrossPromo: ShowHouseAdvertisement(placement->PlacementName); break;
    case PlacementTypes::Both: ShowHouseAdvertisementConditional(placement->PlacementName); break;
    }
    return true;
}

void AdsManager::ShowAdvertisement(PlacementNames placementName) {
    // RemoveAds is tested first, so once ads are removed this neither logs a warning nor triggers
    // initialisation.
    if (adsRemoved() || !ready()) return;
    SharedUtils::ShowMessage_PB("Show Advertisement Called ----------> Placement Name : " + nameOf(placementName));
    AdHarbor::Instance()->ShowInterstitial(false);
}

void AdsManager::ShowHouseAdvertisement(PlacementNames placementName) {
    // With cross promotion off nothing is shown here; it is the conditional path that turns to the
    // network in that case.
    if (adsRemoved() || !PBSettings::IsCrossPromoEnabled()) return;
    if (!ready()) return;
    AdHarbor* ah = AdHarbor::Instance();
    // The video is tried first, then the plain interstitial. Whichever reports success takes the
    // banner down and ends the search.
    if (ah->ShowCrosspromoInterstitialVideo()) {
        HideBanner();
        SharedUtils::ShowMessage_PB("Show CrossPromo Interstitial Video Called ----------> Placement Name : " +
                                    nameOf(placementName));
        return;
    }
    if (ah->ShowCrosspromoInterstitial()) {
        HideBanner();
        SharedUtils::ShowMessage_PB("Show CrossPromo Interstitial Called ----------> Placement Name : " + nameOf(placementName));
        return;
    }
    ShowAdvertisement(placementName);
}

void AdsManager::ShowHouseAdvertisementConditional(PlacementNames placementName) {
    if (adsRemoved()) return;
    if (!PBSettings::IsCrossPromoEnabled()) {
        ShowAdvertisement(placementName);
        return;
    }
    if (!ready() || !SaveData::Instance) return;
    int32_t& counter = SaveData::Instance->PelworthAdsConditionalCounter;
    const int32_t c = counter;
    // House ads fall on counts divisible by 5. Starting at 0 the choices are house, four times
    // network (1 to 4), house (5), network (6), and then the count returns to 1. After the first
    // request, one in six is therefore a house ad.
    if (c % 5 == 0) ShowHouseAdvertisement(placementName);
    else ShowAdvertisement(placementName);
    // The count moves with each request that gets this far, whether or not an ad appeared, and is
    // saved at once so the rotation carries on in the next session.
    counter = c >= 6 ? 1 : c + 1;
    PB_SaveSystem::SaveProgress();
}

void AdsManager::ShowBanner(PlacementNames placementName) {
    if (adsRemoved() || !ready()) return;
    SharedUtils::ShowMessage_PB("Show Banner Called ----------> Placement Name : " + nameOf(placementName));
    AdHarbor::Instance()->ShowBanner();
}

void AdsManager::HideBanner() {
    // RemoveAds is not tested, so a banner that is already up can still be hidden after ads are
    // removed.
    if (!ready()) return;
    SharedUtils::ShowMessage_PB("Hide Banner Called ---------->");
    AdHarbor::Instance()->HideBanner(true);
}

void AdsManager::ShowMRECBanner() {
    if (adsRemoved() || !ready()) return;
    SharedUtils::ShowMessage_PB("Show MREC Banner Called ----------> Placement Name : Default");
    AdHarbor::Instance()->ShowMRECBanner();
}

void AdsManager::HideMRECBanner() {
    if (!ready()) return;
    SharedUtils::ShowMessage_PB("Hide MREC Banner Called ---------->");
    AdHarbor::Instance()->HideMRECBanner();
}

void AdsManager::ShowCrosspromoIcon() {
    // ready() comes first, so an uninitialised controller is asked to initialise even when cross
    // promotion is off.
    if (!ready() || !PBSettings::IsCrossPromoEnabled()) return;
    SharedUtils::ShowMessage_PB("Show Crosspromo Icon Called ---------->");
    AdHarbor::Instance()->ShowCrosspromoIcon();
}

void AdsManager::HideCrosspromoIcon() {
    if (!ready() || !PBSettings::IsCrossPromoEnabled()) return;
    SharedUtils::ShowMessage_PB("Hide Crosspromo Icon Called ---------->");
    AdHarbor::Instance()->HideCrosspromoIcon();
}

void AdsManager::ShowCrosspromoVideo() {
    if (!ready() || !PBSettings::IsCrossPromoEnabled()) return;
    SharedUtils::ShowMessage_PB("Show Crosspromo Video Called ---------->");
    AdHarbor::Instance()->ShowCrosspromoVideo();
}

void AdsManager::HideCrosspromoVideo() {
    if (!ready() || !PBSettings::IsCrossPromoEnabled()) return;
    SharedUtils::ShowMessage_PB("Hide Crosspromo Video Called ---------->");
    AdHarbor::Instance()->HideCrosspromoVideo();
}

// Can be polled quietly: unlike ready(), this logs no warning and does not ask for initialisation.
bool AdsManager::IsRewardVideoAvailable() {
    // No readiness test here; a missing controller has no video.
    AdHarbor* ah = AdHarbor::Instance();
    return ah != nullptr && ah->IsRewardedVideoAvailable();
}

void AdsManager::ShowRewardedVideo() {
    // Rewarded videos do not depend on RemoveAds.
    if (!ready()) return;
    SharedUtils::ShowMessage_PB("Rewarded Video Called ----------> Generic");
    AdHarbor::Instance()->ShowRewardedVideo();
}

void AdsManager::SceneLoadEvent(const std::string& CurrentScene) {
    // An event that arrives before initialisation is not forwarded later, though the attempt
    // itself asks the controller to initialise. The level events below behave the same way.
    if (ready()) AdHarbor::Instance()->SceneLoadEvent(CurrentScene);
}

void AdsManager::LevelStartEvent(int levelIndex) {
    if (ready()) AdHarbor::Instance()->LevelStartEvent(levelIndex);
}

void AdsManager::LevelCompletedEvent(int levelIndex) {
    if (ready()) AdHarbor::Instance()->LevelWinEvent(levelIndex);
}

void AdsManager::LevelFailedEvent(int levelIndex) {
    if (ready()) AdHarbor::Instance()->LevelFailedEvent(levelIndex);
}

bool AdsManager::IsAHAvailable() {
    if (AdHarbor::Instance() != nullptr) return true;
    SharedUtils::ShowWarning_PB("AdHarbor Instance Not Available !");
    return false;
}

bool AdsManager::IsAHInitialized() {
    AdHarbor* ah = AdHarbor::Instance();
    if (ah == nullptr) return false;
    // Read before Initialize(), so the call that triggers initialisation returns false even if it
    // completes at once; a later call sees the new value.
    const bool was = ah->IsInitialized;
    if (!was) {
        SharedUtils::ShowWarning_PB("AdHarbor Instance Not Initialized !");
        ah->Initialize();
    }
    return was;
}

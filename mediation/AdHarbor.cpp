#include "mediation/AdHarbor.h"

#include "engine/core/GameObject.h"
#include "framework/core/SharedUtils.h"

void AdHarbor::awake() {
    if (instance_ && instance_.get() != this) {
        engine::GameObject::destroy(gameObject().handle());  // only one controller per process
        return;
    }
    instance_ = handleAs<AdHarbor>();
    gameObject().dontDestroyOnLoad();
}

void AdHarbor::onDestroy() {
    if (instance_.get() == this) instance_ = {};
}

void AdHarbor::Initialize() {}
void AdHarbor::StartMediation() { SharedUtils::ShowMessage_AH("Initializing Mediation!"); }
void AdHarbor::ShowConsentDialogue() {}
void AdHarbor::HideConsentDialogue() {}

void AdHarbor::RequestBanner() {}
void AdHarbor::ShowBanner() { RequestBanner(); }
void AdHarbor::HideBanner(bool) {}
bool AdHarbor::IsBannerAvailable() { return isBannerLoaded; }
void AdHarbor::ShowMRECBanner() { SharedUtils::ShowMessage_AH("MREC Banner not yet available."); }
void AdHarbor::HideMRECBanner() {}

void AdHarbor::RequestInterstitial() {}
bool AdHarbor::IsInterstitialAvailable() { return isInterstitialLoaded; }
bool AdHarbor::ShowInterstitial(bool) { return false; }
bool AdHarbor::CanShowAd() { return instance_ ? instance_->canShowAd : false; }

bool AdHarbor::IsRewardedVideoAvailable() const { return false; }
void AdHarbor::ShowRewardedVideo() {}

bool AdHarbor::IsCrossPromoInitialized() { return false; }
void AdHarbor::ShowCrosspromoIcon() {}
void AdHarbor::HideCrosspromoIcon() {}
void AdHarbor::ShowCrosspromoVideo() {}
void AdHarbor::HideCrosspromoVideo() {}
bool AdHarbor::ShowCrosspromoInterstitial() { return false; }
bool AdHarbor::ShowCrosspromoInterstitialVideo() { return false; }

void AdHarbor::SceneLoadEvent(const std::string&) {}
void AdHarbor::LevelStartEvent(int) {}
void AdHarbor::LevelWinEvent(int) {}
void AdHarbor::LevelFailedEvent(int) {}

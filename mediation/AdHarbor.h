#pragma once
// The mediation controller: one per process, on an object that survives scene loads. This first
// version has no ad networks behind it: it is never initialised before Initialize() and has
// nothing to show. The networks, consent and analytics come later behind the same members.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

class AdHarbor : public engine::Component {
public:
    /// The live controller, or nullptr.
    static AdHarbor* Instance() { return instance_.get(); }

    inline static engine::Event<> OnMediationInitialized;
    inline static engine::Event<> OnBannerAdLoaded;
    inline static engine::Event<> OnInterstitialAdClosed;
    inline static engine::Event<> OnRewardedVideoLoaded;
    inline static engine::Event<> OnRewardedVideoCompleted;

    bool IsInitialized = false;
    bool IsCrosspromoInitialized = false;
    bool ConsentGiven = false;
    int32_t ImpressionCount = 0;
    bool isBannerLoaded = false;
    bool isInterstitialLoaded = false;
    bool isRewardedVideoAvailable = false;
    std::string MED_KEY;
    float adTimer = 30.0f;
    bool canShowAd = true;

    void Initialize();
    void StartMediation();
    void ShowConsentDialogue();
    void HideConsentDialogue();
    bool IsConsentRequired() const { return false; }

    void RequestBanner();
    void ShowBanner();
    void HideBanner(bool hideAll);
    bool IsBannerAvailable();
    void ShowMRECBanner();
    void HideMRECBanner();

    void RequestInterstitial();
    bool IsInterstitialAvailable();
    bool ShowInterstitial(bool forced);
    static bool CanShowAd();

    bool IsRewardedVideoAvailable() const;
    void ShowRewardedVideo();

    bool IsCrossPromoInitialized();
    void ShowCrosspromoIcon();
    void HideCrosspromoIcon();
    void ShowCrosspromoVideo();
    void HideCrosspromoVideo();
    bool ShowCrosspromoInterstitial();
    bool ShowCrosspromoInterstitialVideo();

    void SceneLoadEvent(const std::string& LevelName);
    void LevelStartEvent(int LevelIndex);
    void LevelWinEvent(int LevelIndex);
    void LevelFailedEvent(int LevelIndex);

protected:
    void awake() override;
    void onDestroy() override;

private:
    inline static engine::Handle<AdHarbor> instance_;
};

#pragma once
// The mediation controller: one per process, on an object that survives scene loads. It runs the
// consent start-up, starts the mediation SDK (fetching the ids from the product server when no
// key is configured), the AdMob adapter, analytics and cross-promotion, serves banners,
// interstitials spaced by the ad timer and rewarded videos, and forwards events to analytics.
//
// Beyond the SDK's own behaviour it keeps a few promises callers rely on: one full-screen ad at
// a time, a reward raised at most once per shown rewarded video, and failed banner and
// interstitial loads retried after a capped backoff rather than at once.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "framework/core/PersistentSingleton.h"
#include "framework/core/SharedEnums.h"
#include "mediation/AnalyticsSdk.h"
#include "mediation/MediationSdk.h"

class AH_PrivacyConsent;
class AH_AdMob;
class AH_GameAnalytics;
class AH_IronSourceAnalytics;
class AH_TenjinAttribution;
class AH_Firebase;
class PelworthAds;

class AdHarbor : public PersistentSingleton<AdHarbor> {
public:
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
    engine::Handle<AH_PrivacyConsent> _Privacy;
    engine::Handle<PelworthAds> _PelworthAds;
    engine::Handle<AH_GameAnalytics> _GameAnalytics;
    engine::Handle<AH_IronSourceAnalytics> _IronSourceAnalytics;
    engine::Handle<AH_TenjinAttribution> _Tenjin;
    engine::Handle<AH_Firebase> _Firebase;
    engine::Handle<AH_AdMob> _AdMob;

    /// Longest wait between retries of a failed banner or interstitial load, seconds.
    static constexpr float kMaxRetryDelay = 64.0f;

    // Start-up and consent.
    void Initialize();
    void StartMediation();
    void LoadConsentView();
    void SetGDPRConsent();
    void ShowConsentDialogue();
    void HideConsentDialogue();
    bool IsConsentRequired() const;
    void InitializeMediation();
    void SetMediationKey();
    void StartAdditionalNetworks();
    void StartAnalytics();
    void StartCrosspromo();
    void OnCrosspromoInitialized();

    // Banners.
    void RequestBanner();
    void ShowBanner();
    void HideBanner(bool hideAll);
    bool IsBannerAvailable();
    void ShowMRECBanner();
    void HideMRECBanner();

    // Interstitials.
    void RequestInterstitial();
    bool IsInterstitialAvailable();
    bool ShowInterstitial(bool forced);
    static bool CanShowAd();
    void ResetAdTimer();

    // Rewarded videos.
    bool IsRewardedVideoAvailable() const;
    void ShowRewardedVideo();

    // Called by the AdMob adapter.
    void OnInterstitialAdClosedEvent();
    void RewardedVideoLoadedEvent();
    void RewardedVideoEvent();

    /// True while a full-screen ad this controller asked for is on screen (or about to be).
    bool IsAdOnScreen() const { return adOnScreen_; }

    // Cross-promotion pass-throughs.
    bool IsCrossPromoInitialized();
    void ShowCrosspromoIcon();
    void ShowCrosspromoBanner();
    void ShowCrosspromoVideo();
    void ShowCrosspromoVideoWithPosition(float PosX, float PosY);
    bool ShowCrosspromoNativeAd();
    bool ShowCrosspromoNativeAdWithPosition(float PosX, float PosY);
    bool ShowCrosspromoNativeVideoAd();
    bool ShowCrosspromoNativeVideoAdWithPosition(float PosX, float PosY);
    void HideCrosspromoIcon();
    void HideCrosspromoBanner();
    void HideCrosspromoVideo();
    void HideCrosspromoNativeAd();
    void HideCrosspromoNativeVideoAd();
    bool ShowCrosspromoInterstitial();
    bool ShowCrosspromoInterstitialVideo();
    void DestroyCrossPromo(AdTypes adtype);

    // Analytics fan-out.
    void SceneLoadEvent(const std::string& LevelName);
    void SceneLoadEvent(const std::string& LevelName, int LevelIndex);
    void LevelStartEvent(int LevelIndex);
    void LevelWinEvent(int LevelIndex);
    void LevelFailedEvent(int LevelIndex);
    void CrossPromoAdDisplayed(AdTypes adType, const std::string& ApplicationName);
    void CrossPromoAdClicked(AdTypes adType, const std::string& ApplicationName);

protected:
    void awake() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

private:
    // SDK event handlers.
    void SDKInitializedEvent();
    void ImpressionSuccessEvent(const MediationAdInfo& info);
    void BannerAdLoadedEvent(const MediationAdInfo& info);
    void BannerAdLoadFailedEvent(const MediationError& error);
    void InterstitialAdReadyEvent(const MediationAdInfo& info);
    void InterstitialAdLoadFailedEvent(const MediationError& error);
    void InterstitialAdOpenedEvent(const MediationAdInfo& info);
    void InterstitialAdClosedEvent(const MediationAdInfo& info);
    void InterstitialAdClickedEvent(const MediationAdInfo& info);
    void RewardedVideoAvailabileEvent(const MediationAdInfo& info);
    void RewardedVideoAdOpenedEvent(const MediationAdInfo& info);
    void RewardedVideoAdRewardedEvent(const MediationPlacement& placement, const MediationAdInfo& info);
    void RewardedVideoAdClosedEvent(const MediationAdInfo& info);

    engine::Routine AdTimerRoutine();
    engine::Routine DelayedShowRoutine();
    engine::Routine FetchRoutine();
    engine::Routine RetryRoutine(bool banner, float delay);
    /// Next backoff delay after `previous` (0: first failure).
    static float nextRetryDelay(float previous);
    void mediationAdEvent(GAAdAction action, GAAdType type, const std::string& network);
    void subscribeSdk();

    bool claimed_ = false; // this is the process's controller
    engine::RoutineHandle adTimerRoutine_;
    engine::RoutineHandle bannerRetry_;
    engine::RoutineHandle interstitialRetry_;
    uint64_t sdkInitSubscription_ = 0;
    uint64_t deferredVideoSubscription_ = 0;
    uint64_t crosspromoSubscription_ = 0;
    bool sdkSubscribed_ = false;
    bool showScheduled_ = false;
    float fetchRetryDelay_ = 0;
    bool fetching_ = false;
    bool adOnScreen_ = false;
    bool rewardPending_ = false;
    float bannerRetryDelay_ = 0;
    float interstitialRetryDelay_ = 0;
};

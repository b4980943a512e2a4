#pragma once
// The cross-promotion component, as far as the mediation controller calls it. This first version
// never becomes initialised: it has no titles yet, so nothing is ready and nothing is shown. The
// server sync, downloads and ad views come later behind the same members.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "framework/core/SharedEnums.h"

class PelworthAds : public engine::Component {
public:
    inline static engine::Event<> OnAdsInitialized;
    inline static engine::Event<> OnAdRequestInitCompleted;
    inline static engine::Event<> OnVideoAdReady;
    inline static engine::Event<> OnNativeIconLoaded;
    inline static engine::Event<> OnAdsInitializeFailed;
    inline static engine::Event<AdTypes> OnAdDisplayed;

    bool startInitialized = false;
    bool isInitialized = false;
    bool isIconAdReady = false;
    bool isBannerAdReady = false;
    bool isInterstitialAdReady = false;
    bool isInterstitialVideoAdReady = false;
    bool isVideoAdReady = false;
    bool isNativeAdReady = false;
    bool isNativeVideoAdReady = false;

    /// Starts the cross-promotion configuration (once).
    void Initialize();

    void ShowIconAd();
    void ShowBannerAd();
    bool ShowInterstitialAd();
    bool ShowInterstitialVideoAd();
    void ShowVideoAd();
    void ShowVideoWithPosition(float PosX, float PosY);
    bool ShowNativeAd();
    bool ShowNativeAdWithPosition(float PosX, float PosY);
    bool ShowNativeVideoAd();
    void DestroyAd(AdTypes adType);
};

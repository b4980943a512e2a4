#pragma once
// The direct adapter to the AdMob network, next to the mediation SDK: the MREC banner for the
// controller, app-open ads at the first load and on each return to the foreground, and the
// banner, interstitial and rewarded flows for whoever calls them.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "mediation/AdMobAdUnits.h"
#include "mediation/AdMobSdk.h"

class AH_AdMob : public engine::Component {
public:
    inline static engine::Event<> OnInitialized;
    inline static engine::Event<> OnBannerLoadSuccessful;
    inline static engine::Event<> OnBannerLoadFailed;

    /// How long a loaded app-open ad may be shown, seconds (4 hours).
    static constexpr double APPOPEN_TIMEOUT = 4 * 3600.0;

    AdMobAdUnits adUnits;
    uint64_t bannerView = 0;
    uint64_t mrecBannerView = 0;
    uint64_t interstitialAd = 0;
    uint64_t rewardedAd = 0;
    uint64_t appOpenAd = 0;
    double appOpenExpireTime = 0; ///< unix seconds
    bool openAdShownAtfirstStart = false;

    bool IsBannerAdShowing() const { return isBannerAdShowing; }

    void Initialize();
    bool IsMRECAvailable();
    void ShowMRECBanner();
    void HideMRECBanner();
    void DestroyMRECBanner();
    void RequestBanner();
    void HideBanner();
    void RequestMRECBanner();
    void RequestInterstitial();
    bool IsInterstitialAvailable();
    void ShowInterstitial();
    void RequestRewardedVideo();
    bool IsRewardedVideoAvailable();
    void ShowRewardedVideo();
    void RequestAppOpenAd();
    void ShowAppOpenAd();
    bool IsAppOpenAdAvailable();
    void OnAppStateChanged(AdMobAppState state);
    AdMobPosition BannerPosition() const;

    /// The clock app-open expiry is measured on, unix seconds; tests may replace it.
    inline static double (*Now)() = nullptr;

protected:
    void onDestroy() override;

private:
    void OnInitComplete();
    AdMobRequest CreateAdRequest() const;
    static double now();
    AdMobSdk& sdk();
    bool isBannerAdShowing = false;
    bool initialized_ = false;
    uint64_t appStateSubscription_ = 0;
};

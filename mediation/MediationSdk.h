#pragma once
// What the controller needs of an ad-network mediation SDK. A real SDK binding or the test
// network sits behind it; the controller never knows which. Every event is raised on the main
// thread, from the engine's frame.

#include <cstdint>
#include <string>

#include "engine/core/Event.h"

/// Ad information carried by the load and show events.
struct MediationAdInfo {
    std::string adNetwork;
    std::string encryptedCPM;
    std::string country;
};

/// Why a load or show failed.
struct MediationError {
    int32_t code = 0;
    std::string description;
    std::string toText() const { return std::to_string(code) + ": " + description; }
};

/// The placement a reward was earned on.
struct MediationPlacement {
    std::string name;
    std::string rewardName;
    int32_t rewardAmount = 0;
    std::string toText() const {
        return "placement name: " + name + ", reward name: " + rewardName + ", reward amount: " + std::to_string(rewardAmount);
    }
};

/// A banner size of the SDK; the smart size may adapt to the screen width.
struct MediationBannerSize {
    enum class Kind { Banner, Large, Rectangle, Smart };
    Kind kind = Kind::Smart;
    bool adaptive = false;
};

class MediationSdk {
public:
    virtual ~MediationSdk() = default;

    virtual void setConsent(bool consent) = 0;
    virtual void setMetaData(const std::string& key, const std::string& value) = 0;
    virtual void validateIntegration() = 0;
    /// Starts initialisation; onSdkInitializationCompleted follows.
    virtual void init(const std::string& appKey) = 0;
    virtual void launchTestSuite() = 0;
    /// Loads a banner; position 1 top, 2 bottom (other values are passed on unchanged).
    virtual void loadBanner(MediationBannerSize size, int32_t position) = 0;
    virtual void displayBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void loadInterstitial() = 0;
    virtual void showInterstitial() = 0;
    virtual bool isRewardedVideoAvailable() = 0;
    virtual void showRewardedVideo() = 0;
    virtual void onApplicationPause(bool paused) = 0;

    engine::Event<> onSdkInitializationCompleted;
    engine::Event<const MediationAdInfo&> onImpressionSuccess;
    engine::Event<const MediationAdInfo&> onBannerAdLoaded;
    engine::Event<const MediationError&> onBannerAdLoadFailed;
    engine::Event<const MediationAdInfo&> onInterstitialAdReady;
    engine::Event<const MediationError&> onInterstitialAdLoadFailed;
    engine::Event<const MediationAdInfo&> onInterstitialAdOpened;
    engine::Event<const MediationAdInfo&> onInterstitialAdClosed;
    engine::Event<const MediationAdInfo&> onInterstitialAdClicked;
    engine::Event<const MediationAdInfo&> onRewardedVideoAdAvailable;
    engine::Event<> onRewardedVideoAdUnavailable;
    engine::Event<const MediationAdInfo&> onRewardedVideoAdOpened;
    engine::Event<const MediationPlacement&, const MediationAdInfo&> onRewardedVideoAdRewarded;
    engine::Event<const MediationAdInfo&> onRewardedVideoAdClosed;
    engine::Event<const MediationPlacement&, const MediationAdInfo&> onRewardedVideoAdClicked;
};

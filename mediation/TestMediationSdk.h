#pragma once
// The mediation SDK on the test network. It keeps what it was told (consent, metadata, the app
// key) for tests to read, loads rewarded videos by itself once initialised and retries a failed
// rewarded load with a capped backoff, as mediation SDKs do.

#include <map>
#include <string>

#include "mediation/MediationSdk.h"
#include "mediation/TestAdNetwork.h"

class TestMediationSdk : public MediationSdk {
public:
    explicit TestMediationSdk(TestAdNetwork& network) : network_(network) {}

    void setConsent(bool consent) override { consent_ = consent; }
    void setMetaData(const std::string& key, const std::string& value) override;
    void validateIntegration() override { validated_ = true; }
    void init(const std::string& appKey) override;
    void launchTestSuite() override { testSuiteLaunched_ = true; }
    void loadBanner(MediationBannerSize size, int32_t position) override;
    void displayBanner() override;
    void hideBanner() override;
    void loadInterstitial() override;
    void showInterstitial() override;
    bool isRewardedVideoAvailable() override { return rewardedReady_; }
    void showRewardedVideo() override;
    void onApplicationPause(bool paused) override { paused_ = paused; }

    // What the SDK was told, for tests.
    std::optional<bool> consent() const { return consent_; }
    /// Metadata in the order it was set ("key=value").
    const std::vector<std::string>& metaDataLog() const { return metaDataLog_; }
    std::string metaData(const std::string& key) const;
    const std::string& appKey() const { return appKey_; }
    int initCalls() const { return initCalls_; }
    bool initialized() const { return initialized_; }
    bool validated() const { return validated_; }
    bool testSuiteLaunched() const { return testSuiteLaunched_; }
    bool paused() const { return paused_; }
    int bannerLoads() const { return bannerLoads_; }
    int interstitialLoads() const { return interstitialLoads_; }
    int rewardedLoads() const { return rewardedLoads_; }
    bool bannerVisible() const { return bannerVisible_; }
    bool interstitialReady() const { return interstitialReady_; }
    MediationBannerSize lastBannerSize() const { return lastBannerSize_; }
    int32_t lastBannerPosition() const { return lastBannerPosition_; }

    /// Longest wait between rewarded load retries, seconds.
    static constexpr double kMaxRetryDelay = 64;

private:
    void loadRewarded();
    MediationAdInfo info() const;

    TestAdNetwork& network_;
    std::optional<bool> consent_;
    std::map<std::string, std::string> metaData_;
    std::vector<std::string> metaDataLog_;
    std::string appKey_;
    int initCalls_ = 0;
    bool initialized_ = false;
    bool validated_ = false;
    bool testSuiteLaunched_ = false;
    bool paused_ = false;
    int bannerLoads_ = 0;
    int interstitialLoads_ = 0;
    int rewardedLoads_ = 0;
    bool bannerLoaded_ = false;
    bool bannerVisible_ = false;
    bool interstitialLoading_ = false;
    bool interstitialReady_ = false;
    bool rewardedLoading_ = false;
    bool rewardedReady_ = false;
    double rewardedRetryDelay_ = 0;
    MediationBannerSize lastBannerSize_;
    int32_t lastBannerPosition_ = 0;
};

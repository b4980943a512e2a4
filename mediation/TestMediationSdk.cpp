/*
 * Plays the part of a mediation SDK over a test ad network: a load waits out the network's
 * latency, takes an outcome from it and raises the matching event. Shows hand the network
 * callbacks for click, reward and close, which become SDK events. Loading, ready and visible flags
 * decide which calls have an effect. Banner and interstitial loads fail until init has completed,
 * and completing it starts the first rewarded load.
 */
#include "mediation/TestMediationSdk.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace {
const MediationError kNotInitialized{508, "SDK not initialised"};
} // namespace

MediationAdInfo TestMediationSdk::info() const { return {"TestNetwork", "test-ecpm", "ZZ"}; }

void TestMediationSdk::setMetaData(const std::string& key, const std::string& value) {
    metaData_[key] = value;
    // The map keeps the last value of a key, while the log keeps each call, repeats included.
    metaDataLog_.push_back(key + "=" + value);
}

std::string TestMediationSdk::metaData(const std::string& key) const {
    auto it = metaData_.find(key);
    return it == metaData_.end() ? std::string() : it->second;
}

void TestMediationSdk::init(const std::string& appKey) {
    ++initCalls_;
    if (initialized_) return;
    appKey_ = appKey;
    network_.after(network_.latency, [this] {
        initialized_ = true;
        onSdkInitializationCompleted.raise();
        loadRewarded();
    });
}

void TestMediationSdk::loadBanner(MediationBannerSize size, int32_t position) {
    ++bannerLoads_;
    lastBannerSize_ = size;
    lastBannerPosition_ = position;
    // A new load drops the earlier banner, shown or not, so displayBanner does nothing until this
    // load succeeds.
    bannerLoaded_ = false;
    bannerVisible_ = false;
    network_.after(network_.latency, [this] {
        // Initialisation is judged when the wait ends, so a load asked for while init is still
        // pending can succeed.
        std::optional<MediationError> failure = initialized_ ? network_.loadOutcome() : kNotInitialized;
        if (failure) {
            onBannerAdLoadFailed.raise(*failure);
            return;
        }
        bannerLoaded_ = true;
        onBannerAdLoaded.raise(info());
    });
}

void TestMediationSdk::displayBanner() {
    if (!bannerLoaded_ || bannerVisible_) return;
    bannerVisible_ = true;
    engine::Log::info("[ad] banner shown");
}

void TestMediationSdk::hideBanner() {
    if (!bannerVisible_) return;
    bannerVisible_ = false;
    engine::Log::info("[ad] banner hidden");
}

void TestMediationSdk::loadInterstitial() {
    // One load at a time; a ready ad stays until it is shown, and asking again reports it again.
    if (interstitialLoading_) return;
    if (interstitialReady_) {
        network_.after(0, [this] {
            // Checked again because the ad may have been shown before this deferred report runs.
            if (interstitialReady_) onInterstitialAdReady.raise(info());
        });
        return;
    }
    ++interstitialLoads_;
    interstitialLoading_ = true;
    network_.after(network_.latency, [this] {
        interstitialLoading_ = false;
        std::optional<MediationError> failure = initialized_ ? network_.loadOutcome() : kNotInitialized;
        if (failure) {
            onInterstitialAdLoadFailed.raise(*failure);
            return;
        }
        interstitialReady_ = true;
        onInterstitialAdReady.raise(info());
    });
}

void TestMediationSdk::showInterstitial() {
    if (!interstitialReady_) {
        engine::Log::info("[ad] interstitial not ready; nothing shown");
        return;
    }
    TestAdNetwork::Showing ad;
    ad.kind = "interstitial";
    ad.clicked = [this] { onInterstitialAdClicked.raise(info()); };
    ad.closed = [this] { onInterstitialAdClosed.raise(info()); };
    // When the network refuses to present, the ad stays ready and no opened or impression event is
    // raised.
    if (!network_.present(std::move(ad))) return;
    interstitialReady_ = false; // a shown interstitial is used up
    onInterstitialAdOpened.raise(info());
    onImpressionSuccess.raise(info());
}

void TestMediationSdk::loadRewarded() {
    if (rewardedLoading_ || rewardedReady_) return;
    ++rewardedLoads_;
    rewardedLoading_ = true;
    network_.after(network_.latency, [this] {
        rewardedLoading_ = false;
        if (network_.loadOutcome()) {
            // Back off: 2, 4, 8 ... seconds, capped, instead of asking again at once.
            rewardedRetryDelay_ = std::min(kMaxRetryDelay, rewardedRetryDelay_ <= 0 ? 2.0 : rewardedRetryDelay_ * 2);
            // The loading flag is already cleared here; otherwise the retry would stop at the
            // guard of loadRewarded.
            network_.after(rewardedRetryDelay_, [this] { loadRewarded(); });
            return;
        }
        // Success resets the backoff, so the next failure waits 2 seconds again.
        rewardedRetryDelay_ = 0;
        rewardedReady_ = true;
        onRewardedVideoAdAvailable.raise(info());
    });
}

void TestMediationSdk::showRewardedVideo() {
    if (!rewardedReady_) {
        engine::Log::info("[ad] rewarded video not ready; nothing shown");
        return;
    }
    TestAdNetwork::Showing ad;
    ad.kind = "rewarded video";
    ad.rewarded = true;
    MediationPlacement placement{"DefaultRewardedVideo", "Virtual Item", 1};
    // The placement is captured by copy because the callbacks outlive this call.
    ad.clicked = [this, placement] { onRewardedVideoAdClicked.raise(placement, info()); };
    ad.rewardEarned = [this, placement] { onRewardedVideoAdRewarded.raise(placement, info()); };
    ad.closed = [this] {
        onRewardedVideoAdClosed.raise(info());
        // Fetches the next video without being asked; this works because showing the last one
        // cleared rewardedReady_.
        loadRewarded();
    };
    if (!network_.present(std::move(ad))) return;
    rewardedReady_ = false;
    onRewardedVideoAdUnavailable.raise();
    onRewardedVideoAdOpened.raise(info());
    onImpressionSuccess.raise(info());
}

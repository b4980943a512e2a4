#pragma once
// What the AdMob adapter needs of the AdMob mobile ads SDK. A real binding or the test network
// sits behind it. Banner views exist from the load call on; full-screen ads exist once their
// load succeeded. Every callback runs on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/core/Event.h"

enum class AdMobFormat { Banner, Mrec, Interstitial, Rewarded, AppOpen };

/// Where a banner view sits: the SDK's positions.
enum class AdMobPosition : int32_t {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

enum class AdMobAppState { Background, Foreground };

/// A load request: the extra parameters ("npa").
struct AdMobRequest {
    std::map<std::string, std::string> extras;
};

/// The outcome of a load: an ad (id not 0), an error (text), or neither (no ad).
struct AdMobLoadResult {
    uint64_t ad = 0;
    std::string error;
    std::string responseInfo;
};

struct AdMobReward {
    std::string type;
    double amount = 0;
};

/// What an ad reports while it lives.
struct AdMobAdEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void(const std::string&)> failedToShow;
    std::function<void(const std::string& currency, int64_t value)> paid;
};

class AdMobSdk {
public:
    virtual ~AdMobSdk() = default;

    virtual void setiOSAppPauseOnBackground(bool pause) = 0;
    virtual void raiseAdEventsOnMainThread(bool mainThread) = 0;
    /// -1 unspecified, 0 false, 1 true.
    virtual void setTagForChildDirectedTreatment(int32_t tag) = 0;
    virtual void initialize(std::function<void()> onComplete) = 0;

    /// Starts a load. Banner and MREC views are created at once and their id is returned;
    /// full-screen formats return 0 and report their ad in `done`.
    virtual uint64_t load(AdMobFormat format, const std::string& unitId, AdMobPosition position, const AdMobRequest& request,
                          AdMobAdEvents events, std::function<void(const AdMobLoadResult&)> done) = 0;
    virtual bool canShowAd(uint64_t ad) = 0;
    /// Shows a view or a full-screen ad; `onReward` for rewarded ads.
    virtual void show(uint64_t ad, std::function<void(const AdMobReward&)> onReward = {}) = 0;
    virtual void hide(uint64_t ad) = 0;
    virtual void destroy(uint64_t ad) = 0;

    /// The app went to the background or came back.
    engine::Event<AdMobAppState> onAppStateChanged;
};

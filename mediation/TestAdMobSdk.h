#pragma once
// The AdMob SDK on the test network. Banner views show once loaded; full-screen ads are used up
// when shown. It keeps the requests it got for tests to read.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mediation/AdMobSdk.h"
#include "mediation/TestAdNetwork.h"

class TestAdMobSdk : public AdMobSdk {
public:
    explicit TestAdMobSdk(TestAdNetwork& network) : network_(network) {}

    void setiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
    void raiseAdEventsOnMainThread(bool mainThread) override { mainThreadEvents_ = mainThread; }
    void setTagForChildDirectedTreatment(int32_t tag) override { childDirectedTag_ = tag; }
    void initialize(std::function<void()> onComplete) override;
    uint64_t load(AdMobFormat format, const std::string& unitId, AdMobPosition position, const AdMobRequest& request,
                  AdMobAdEvents events, std::function<void(const AdMobLoadResult&)> done) override;
    bool canShowAd(uint64_t ad) override;
    void show(uint64_t ad, std::function<void(const AdMobReward&)> onReward = {}) override;
    void hide(uint64_t ad) override;
    void destroy(uint64_t ad) override;

    /// The device's app state changed (the test stand-in for the system's notification).
    void setAppState(AdMobAppState state) { onAppStateChanged.raise(state); }

    /// One load call as the SDK got it.
    struct LoadCall {
        AdMobFormat format;
        std::string unitId;
        AdMobPosition position;
        std::map<std::string, std::string> extras;
    };
    const std::vector<LoadCall>& loads() const { return loads_; }
    int loadCount(AdMobFormat format) const;
    bool initialized() const { return initialized_; }
    bool mainThreadEvents() const { return mainThreadEvents_; }
    int32_t childDirectedTag() const { return childDirectedTag_; }
    /// True while the view `ad` exists and is visible.
    bool isVisible(uint64_t ad) const;
    bool exists(uint64_t ad) const { return ads_.count(ad) != 0; }
    /// Where a visible view of `format` stands, if one is visible.
    std::optional<AdMobPosition> visibleAt(AdMobFormat format) const;

private:
    struct Ad {
        AdMobFormat format;
        AdMobAdEvents events;
        bool loaded = false;
        bool visible = false;
        bool used = false;
        AdMobPosition position = AdMobPosition::Bottom;
    };
    std::string kindOf(AdMobFormat format) const;

    TestAdNetwork& network_;
    std::map<uint64_t, Ad> ads_;
    std::vector<LoadCall> loads_;
    uint64_t nextId_ = 0;
    bool initialized_ = false;
    bool pauseOnBackground_ = false;
    bool mainThreadEvents_ = false;
    int32_t childDirectedTag_ = -2;
};

#pragma once
// The studio's real product server on 127.0.0.1 with the demo data (titles 101, 102, 103 promoted
// in project 37), a fresh data folder for the game, one engine on the manual clock and the
// cross-promotion component under a host that records what the views report.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crosspromo/PelworthAds.h"
#include "crosspromo/PelworthAdsHost.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "server/ProductServer.h"
#include "server/SqliteStorage.h"

namespace crosspromo::test {

class RecordingHost : public PelworthAdsHost {
public:
    std::map<AdTypes, bool> enabled; // absent kinds are on
    bool canShow = true;
    int timerResets = 0;
    std::vector<std::pair<AdTypes, std::string>> displays, clicks;

    bool IsAdEnabled(AdTypes t) override {
        auto it = enabled.find(t);
        return it == enabled.end() || it->second;
    }
    bool CanShowAd() override { return canShow; }
    void ResetAdTimer() override { ++timerResets; }
    void CrossPromoAdDisplayed(AdTypes t, const std::string& app) override { displays.emplace_back(t, app); }
    void CrossPromoAdClicked(AdTypes t, const std::string& app) override { clicks.emplace_back(t, app); }
    int displaysOf(AdTypes t) const;
};

inline constexpr AdTypes kAllKinds[] = {AdTypes::ICON,  AdTypes::BANNER, AdTypes::INTERSTITIAL, AdTypes::INTERSTITIALVIDEO,
                                        AdTypes::VIDEO, AdTypes::NATIVE, AdTypes::NATIVEVIDEO};

class CrossPromoFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the product server on a free port (the store as seeded, plus the test's changes).
    void startServer();
    /// The component on its own object, not started.
    PelworthAds& makeAds();
    /// Started and run until every kind the host enables is ready; false after the wall-clock limit.
    bool startAndWaitReady();
    /// Frames (1/20 s each, real and game time alike) until `cond`; false after 15 s wall time.
    bool runUntil(const std::function<bool()>& cond);
    /// Frames, waiting for sockets between them, for `wallSeconds` of wall-clock time.
    void settle(double wallSeconds);
    /// Frames for `seconds` of real time.
    void run(double seconds);
    static bool ready(const PelworthAds& ads, AdTypes kind);
    bool allEnabledReady() const;

    /// Adds a creative row to title `project`, copying `source` (inside the store) to `link`.
    void addCreative(int64_t project, AdTypes kind, const std::string& link, const std::string& source);
    std::filesystem::path store() const { return dir_ / "creatives"; }
    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path root() const { return dir_; }

    engine::Engine engine_;
    std::filesystem::path dir_;
    std::unique_ptr<server::SqliteStorage> storage_;
    std::unique_ptr<server::ProductServer> server_;
    std::thread serverThread_;
    std::string signature_;
    std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
    engine::Handle<engine::GameObject> object_;
    engine::Handle<PelworthAds> ads_;
};

} // namespace crosspromo::test

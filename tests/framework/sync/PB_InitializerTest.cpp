/*
 * Checks how the sync object turns the server's project record and ad placements into settings,
 * and when it hands over to mediation. A test points it at a real server process, a scripted
 * server or a dead address, steps the engine, and then compares settings, request counts and log
 * lines. The settings are one shared instance, so they are reset around each test and filled in
 * before the sync object is created. A refused or empty answer is final, while a failed transfer
 * is tried again.
 */
#include "framework/sync/PB_Initializer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AdHarbor.h"
#include "tests/framework/sync/ScriptedServer.h"
#include "tests/framework/sync/ServerProcess.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using engine::Handle;

// One game start: fresh settings from the asset, a mediation controller, and the sync object
// created against `baseUrl`. Frames run on the manual clock; between frames the test waits for
// the socket rather than spinning.
class PB_InitializerTest : public ::testing::Test {
protected:
    // The mediation controller exists before any sync object, so there is something to hand over
    // to. Logging is switched on because the tests judge many outcomes by their log lines.
    void SetUp() override {
        PBSettings::ResetInstance();
        PBSettings::Instance().UserSignature = "";
        SharedUtils::EnableLogs = true;
        engine::GameObject::create("AdHarbor")->addComponent<AdHarbor>();
    }
    void TearDown() override { PBSettings::ResetInstance(); }

    // The settings go in before the component is added, so they are in place whenever it first
    // reads them. The default project ID, 37, is the one the expected log lines name.
    PB_Initializer& startSync(const std::string& baseUrl, const std::string& signature, int32_t projectId = 37) {
        PBSettings& s = PBSettings::Instance();
        s.ServerBaseURL = baseUrl;
        s.UserSignature = signature;
        s.ProjectID = projectId;
        sync = engine::GameObject::create("PB_Initializer")->addComponent<PB_Initializer>().handleAs<PB_Initializer>();
        return *sync;
    }
    // Two clocks run here: each pass moves the game on by 1/60 s, while the limit counts real
    // time, so a server that never answers fails the test instead of hanging it. The condition is
    // asked once more at the end, so success on the last frame still counts.
    bool stepUntil(const std::function<bool()>& done, double wallSeconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine::HttpClient::current().waitForActivity(10);
            engine.step(1.0 / 60);
        }
        return done();
    }
    // An empty handle counts as not settled, so a sync object that vanished shows up as a timeout
    // and not as a crash.
    bool settle() {
        return stepUntil([&] { return sync && sync->isSettled(); });
    }
    // Returns a copy of the placements as the asset gives them. It resets the shared settings on
    // the way, so it must be called before startSync, whose values would otherwise be lost.
    static std::vector<AdPlacements> assetPlacements() {
        PBSettings fresh;
        PBSettings::ResetInstance();
        auto list = PBSettings::Instance().AdPlacement;
        return list;
    }
    // Order matters, since entries are compared index by index. The size check comes first and
    // keeps the loop inside both lists.
    static bool samePlacements(const std::vector<AdPlacements>& a, const std::vector<AdPlacements>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].Use != b[i].Use || a[i].PlacementName != b[i].PlacementName || a[i].PlacementType != b[i].PlacementType)
                return false;
        return true;
    }

    // Members are destroyed in reverse order, so the handle and the log capture go before the
    // engine.
    engine::Engine engine;
    engine::LogCapture log;
    Handle<PB_Initializer> sync;
};

TEST_F(PB_InitializerTest, AppliesTheRecordAndPlacementsFromTheRealServerThenHandsOver) {
    hrtest::ServerProcess server;
    ASSERT_TRUE(server.running());
    // The demo's LevelFailed placement puts the word "failed" in the answer: still applied.
    PB_Initializer& s = startSync(server.baseUrl(), server.signature());
    // The asset has this flag on, so it is turned off before the first frame. Finding it on
    // afterwards then proves that the server's record was applied.
    PBSettings::Instance().EnableCrossPromo = false;
    ASSERT_TRUE(settle());

    const PBSettings& settings = PBSettings::Instance();
    EXPECT_TRUE(settings.EnableTestAds);
    EXPECT_TRUE(settings.EnableAdvertisements);
    EXPECT_TRUE(settings.EnableCrossPromo);
    EXPECT_TRUE(settings.EnableLogs);
    EXPECT_EQ(settings.CampaignType, CampaignType::LocalCampaign);
    EXPECT_EQ(settings.ReceiveUniversalAds, CampaignType::UniversalCampaign);
    ASSERT_EQ(settings.AdPlacement.size(), 7u);
    EXPECT_FALSE(settings.AdPlacement[2].Use) << "PlayerSelection is off on the server, on in the asset";
    EXPECT_EQ(settings.AdPlacement[6].PlacementName, PlacementNames::LevelFailed);
    EXPECT_EQ(s.handOverCount(), 1);
    EXPECT_TRUE(log.contains("Playbase: Project record fetched from server for Project ID: 37 - Platform: Google | Data: {"));
    EXPECT_TRUE(log.contains("Playbase: Project ad placements fetched from server for Project ID: 37 - Platform: Google"));
    // The account's signature is sent with the request but must not appear in any log line.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(server.signature()), std::string::npos) << line.text;
}

// Both cases deliver a complete answer that holds no record. The asset's values must stay,
// mediation must still start once, and placements must not be asked for.
TEST_F(PB_InitializerTest, ARefusalOrAnEmptyAnswerKeepsTheAssetAndIsNotRetried) {
    const std::vector<AdPlacements> asset = assetPlacements();
    hrtest::ServerProcess server;
    hrtest::ScriptedServer empty;
    empty.answer("pb/fetchproject.php", "");
    const std::pair<std::string, std::function<std::string()>> cases[] = {
        {"wrong signature", [&] { return server.baseUrl(); }},
        {"empty answer", [&] { return empty.baseUrl(); }},
    };
    for (const auto& [why, url] : cases) {
        SCOPED_TRACE(why);
        PBSettings::ResetInstance();
        log.clear();
        // The extra "0" spoils the signature for the real server. The scripted one ignores it and
        // answers with an empty body.
        PB_Initializer& s = startSync(url(), server.signature() + "0");
        ASSERT_TRUE(settle());
        // 61 seconds cover two retry periods of 30, so a wrongly planned retry would show in the
        // request count.
        engine.runFor(61);
        EXPECT_EQ(s.requestCount(), 1) << "no retry";
        EXPECT_EQ(s.handOverCount(), 1);
        EXPECT_TRUE(log.contains("Playbase: Project record not synced to server for Project ID: 37 - Platform: Google"));
        EXPECT_FALSE(log.contains("ad placements"));
        EXPECT_TRUE(samePlacements(PBSettings::Instance().AdPlacement, asset));
        EXPECT_TRUE(PBSettings::Instance().EnableCrossPromo) << "asset value stays";
        // The sync object is removed at once, so it cannot send requests or write log lines during
        // the next case.
        engine::GameObject::destroyImmediate(sync->gameObject().handle());
    }
    EXPECT_EQ(empty.hits("pb/fetchadplacements.php"), 0);
}

// Here no complete answer arrives, so unlike a refusal it is tried again, and each failed try
// hands over.
TEST_F(PB_InitializerTest, FailedTransfersRetryEvery30RealSecondsAndHandOverEachTime) {
    hrtest::ScriptedServer stalled, oversized;
    stalled.stall("pb/fetchproject.php");
    // Blanks before "{}" are still valid JSON, so only the size, a little over 300 KiB, can make
    // this answer fail.
    oversized.answer("pb/fetchproject.php", std::string(300 * 1024, ' ') + "{}");
    const std::pair<const char*, std::string> cases[] = {
        {"unreachable", "http://127.0.0.1:1/"},
        {"stalled answer", stalled.baseUrl()},
        {"oversized answer", oversized.baseUrl()},
    };
    for (const auto& [why, url] : cases) {
        SCOPED_TRACE(why);
        log.clear();
        PB_Initializer& s = startSync(url, "sig");
        // Shortened before the first frame, so the stalled case gives up well within the 15 real
        // seconds that settle() allows.
        s.StallTimeout = 1;
        ASSERT_TRUE(settle());
        EXPECT_EQ(s.requestCount(), 1);
        EXPECT_EQ(s.handOverCount(), 1) << "mediation starts after the first failure";
        // The mediation controller it hands over to writes its own lines.
        const auto playbase = std::count_if(log.lines().begin(), log.lines().end(),
                                            [](const auto& l) { return l.text.rfind("Playbase: ", 0) == 0; });
        EXPECT_EQ(playbase, 1) << "one error line";

        // The two runs bracket the retry: still one request after 29.5 s, and a second one by 30.5
        // s.
        engine.runFor(29.5);
        EXPECT_EQ(s.requestCount(), 1) << "not before 30 s";
        engine.runFor(1);
        EXPECT_EQ(s.requestCount(), 2);
        // The second request has only been sent at this point. Its failure needs real time to
        // arrive, so the test waits for the hand-over it causes.
        ASSERT_TRUE(stepUntil([&] { return s.handOverCount() == 2; }));
        EXPECT_FALSE(log.contains("fetched"));
        engine::GameObject::destroyImmediate(sync->gameObject().handle());
    }
}

// A record that arrives with fields missing differs from no record at all: the missing switches
// become false, even cross promotion, which the asset has on. An unknown placement name leaves the
// whole list as it was.
TEST_F(PB_InitializerTest, APartialRecordKeepsDefaultsAndUnknownPlacementNamesChangeNothing) {
    const std::vector<AdPlacements> asset = assetPlacements();
    hrtest::ScriptedServer server;
    server.answer("pb/fetchproject.php", R"({"ShowAds": false})");
    server.answer("pb/fetchadplacements.php", R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":1},)"
                                              R"({"Placement":"Nowhere","PlacementType":"Both","Use":1}]})");
    startSync(server.baseUrl(), "sig");
    ASSERT_TRUE(settle());
    const PBSettings& settings = PBSettings::Instance();
    EXPECT_FALSE(settings.EnableAdvertisements);
    EXPECT_FALSE(settings.EnableTestAds);
    EXPECT_FALSE(settings.EnableCrossPromo);
    EXPECT_FALSE(settings.EnableLogs);
    EXPECT_EQ(settings.CampaignType, CampaignType::LocalCampaign);
    EXPECT_EQ(settings.ReceiveUniversalAds, CampaignType::LocalCampaign);
    EXPECT_TRUE(samePlacements(settings.AdPlacement, asset)) << "previous placements stay";
    // The placements were requested, so the unchanged list comes from rejecting the answer and not
    // from never asking.
    EXPECT_EQ(server.hits("pb/fetchadplacements.php"), 1);
}

// An ID of -1 stops the sync before any request, and unlike a failed transfer it does not hand
// over. The fixed 61 s also rule out a late retry.
TEST_F(PB_InitializerTest, WithoutAProjectIdNothingIsSentAndMediationWaits) {
    hrtest::ScriptedServer server;
    PB_Initializer& s = startSync(server.baseUrl(), "sig", -1);
    engine.runFor(61);
    EXPECT_EQ(server.hits("pb/fetchproject.php"), 0);
    EXPECT_EQ(s.requestCount(), 0);
    EXPECT_EQ(s.handOverCount(), 0);
    EXPECT_TRUE(log.contains("Playbase: Project Id hasn't been assigned. Please sync this project !"));
}

} // namespace

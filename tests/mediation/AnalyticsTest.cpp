/*
 * Checks what the JSON-lines analytics writer leaves on disk. Most tests drive the controller
 * through MediationFixture, and the last one drives the writer directly. The assertions then read
 * the file back, so they cover call, mapping and serialisation together. Entries are compared by
 * index, which makes the order of the calls in a test part of what it checks.
 */
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MediationFixture.h"
#include "mediation/AH_GameAnalytics.h"
#include "mediation/JsonlAnalytics.h"

namespace mediation::test {
namespace {

class AnalyticsTest : public MediationFixture {
protected:
    // Reads the whole file again on each call, so it sees what was written up to now. A missing
    // file gives an empty list; a line that is not valid JSON makes parse() throw, which fails the
    // test.
    std::vector<nlohmann::json> lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(JsonlAnalytics::filePath());
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    // Keeps the params of matching events in file order, so index 0 is the earliest such event.
    std::vector<nlohmann::json> events(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (auto& l : lines())
            if (l["event"] == name) out.push_back(l["params"]);
        return out;
    }
};

TEST_F(AnalyticsTest, NothingIsReportedBeforeAnalyticsStart) {
    // makeController() does not call Initialize(), so analytics has not started when the events
    // arrive. The file must not exist at all; an empty one would fail too.
    AdHarbor& ah = makeController();
    ah.SceneLoadEvent("MainMenu");
    ah.LevelStartEvent(1);
    EXPECT_FALSE(std::filesystem::exists(JsonlAnalytics::filePath()));
}

TEST_F(AnalyticsTest, ProgressionSceneAndAdEventsAreLinesOfJson) {
    AdHarbor& ah = startedController();
    ah.SceneLoadEvent("GamePlay");
    ah.SceneLoadEvent("GamePlay", 3);
    ah.LevelStartEvent(3);
    ah.LevelWinEvent(3);
    ah.LevelFailedEvent(4);
    // One entry per call above: 0 and 1 are the scenes, 2 the level start, 3 the win and 4 the
    // failure. Numbers come out as strings, so level 4 is "4". Comparing whole objects also proves
    // that no extra key, such as progression02, is written.
    std::vector<nlohmann::json> progression = events("progression");
    ASSERT_EQ(progression.size(), 5u);
    EXPECT_EQ(progression[0], (nlohmann::json{{"status", "Start"}, {"progression01", "GamePlay"}}));
    EXPECT_EQ(progression[1]["progression02"], "3");
    EXPECT_EQ(progression[3]["status"], "Complete");
    EXPECT_EQ(progression[4], (nlohmann::json{{"status", "Fail"}, {"progression01", "4"}}));
    for (auto& l : lines()) {
        EXPECT_TRUE(l["time"].is_string());
        EXPECT_TRUE(l["realtime"].is_number());
    }

    // Cross-promotion kinds map to ad kinds; a rewarded one is logged but not reported.
    engine::LogCapture log;
    // ICON is reported as Banner and NATIVEVIDEO as OfferWall. The quotes in the first name must
    // survive escaping in the file, which ads[0] checks below.
    ah.CrossPromoAdDisplayed(AdTypes::ICON, "Rig Tycoon \"2\"");
    ah.CrossPromoAdClicked(AdTypes::NATIVEVIDEO, "Rig Tycoon");
    ah.CrossPromoAdDisplayed(AdTypes::REWARDED, "Rig Tycoon");
    EXPECT_TRUE(
        log.contains("GameAnalytics: PelworthAds [REWARDED] : Displayed -> Application Name : Rig Tycoon Platform: Google"));
    EXPECT_TRUE(log.contains("GameAnalytics: PelworthAds [NATIVEVIDEO] : Clicked -> Application Name : Rig Tycoon"));

    // The mediation ads report their show, click and reward.
    ah.ShowInterstitial(true);
    // Outlasts the AdDelay of 1 s set by the fixture, so the interstitial is on screen before the
    // click.
    run(1.1);
    network().click();
    network().close();
    run(1.0);
    ah.ShowRewardedVideo();
    network().complete();

    std::vector<nlohmann::json> ads = events("ad");
    // Two cross-promotion events, the interstitial's show and click, and the rewarded video's show
    // and reward. A reported REWARDED cross-promotion would make it seven.
    ASSERT_EQ(ads.size(), 6u);
    EXPECT_EQ(
        ads[0],
        (nlohmann::json{
            {"action", "Show"}, {"adType", "Banner"}, {"adSdkName", "pelworthadicon"}, {"adPlacement", "Rig Tycoon \"2\""}}));
    EXPECT_EQ(ads[1]["adType"], "OfferWall");
    EXPECT_EQ(ads[1]["action"], "Clicked");
    EXPECT_EQ(ads[2]["adType"], "Interstitial");
    EXPECT_EQ(ads[3]["action"], "Clicked");
    EXPECT_EQ(ads[4],
              (nlohmann::json{
                  {"action", "Show"}, {"adType", "RewardedVideo"}, {"adSdkName", "TestNetwork"}, {"adPlacement", "rewarded"}}));
    EXPECT_EQ(ads[5]["action"], "RewardReceived");
}

TEST_F(AnalyticsTest, KeysNeverReachTheFile) {
    AHSettings::SetMediationDataFromServer({},
                                           {{"Google", "GAGameKey", "game-key-123"}, {"Google", "GASecretKey", "secret-456"}});
    startedController();
    std::ifstream in(JsonlAnalytics::filePath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Proves that the keys did reach the writer; without it the two searches below would also pass
    // if no keys had been set.
    EXPECT_NE(text.find("\"hasKeys\":true"), std::string::npos);
    EXPECT_EQ(text.find("secret-456"), std::string::npos);
    EXPECT_EQ(text.find("game-key-123"), std::string::npos);
}

// A long life of events cannot fill the disk: the file moves aside at its cap, a few are kept.
TEST_F(AnalyticsTest, TheFileIsCappedAndOlderEventsMoveAside) {
    JsonlAnalytics sdk;
    sdk.maxBytes = 2000;
    sdk.initialize({}, false);
    // The params alone take over 40 bytes a line, so 200 events come to more than 8000 bytes
    // against a cap of 2000.
    for (int i = 0; i < 200; ++i) sdk.addProgressionEvent(GAProgressionStatus::Start, {"level" + std::to_string(i)});
    const std::filesystem::path file = JsonlAnalytics::filePath();
    auto older = [&](int n) { return std::filesystem::path(file.string() + "." + std::to_string(n)); };
    // n = 0 is the live file, higher numbers the ones moved aside. file_size() throws on a missing
    // file, so this also demands that each kept file exists.
    for (int n = 0; n <= JsonlAnalytics::kFilesKept; ++n)
        EXPECT_LE(std::filesystem::file_size(n == 0 ? file : older(n)), 2000u) << n;
    EXPECT_FALSE(std::filesystem::exists(older(JsonlAnalytics::kFilesKept + 1)));
    const std::vector<nlohmann::json> current = lines();
    ASSERT_FALSE(current.empty());
    // The newest event must be in the live file, whichever event caused the last move.
    EXPECT_EQ(current.back()["params"]["progression01"], "level199");
}

} // namespace
} // namespace mediation::test

/*
 * Drives AdsManager's static calls through tables of situations and judges them by the log lines,
 * the saved counter and the returned value. The tests set three shared inputs before a call: the
 * controller's readiness, the save record's RemoveAds and the cached PBSettings. From simple
 * forwarding they move on to ShowAds, which looks up a placement, and then to placements of type
 * Both, where a counter in the save record decides between house ad and network. That counter is
 * checked in memory and in the file on disk.
 */
#include "framework/ads/AdsManager.h"

#include "crosspromo/PelworthAds.h"
#include "engine/storage/JsonRecord.h"
#include "framework/save/PB_SaveSystem.h"
#include "tests/framework/ads/AdsFixture.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {

class AdsManagerTest : public AdsFixture {};

// One AdsManager call together with the conditions that may hold it back. A null line means there
// is no framework line to look for, so such a row is checked through the controller warnings
// alone.
struct Row {
    const char* name;
    std::function<void()> call;
    const char* line; // framework line written when forwarded
    bool stoppedByRemoveAds;
    bool needsCrossPromo;
};

// Three of the 14 rows, the calls that show an interstitial, a banner or an MREC banner, are
// stopped by RemoveAds. The hide calls still go through then, so a banner already on screen can be
// taken down after ads were removed.
const Row kRows[] = {
    {"ShowAdvertisement", [] { AdsManager::ShowAdvertisement(PlacementNames::PauseScreen); },
     "Playbase: Show Advertisement Called ----------> Placement Name : PauseScreen", true, false},
    {"ShowBanner", [] { AdsManager::ShowBanner(PlacementNames::MainMenu); },
     "Playbase: Show Banner Called ----------> Placement Name : MainMenu", true, false},
    {"HideBanner", [] { AdsManager::HideBanner(); }, "Playbase: Hide Banner Called ---------->", false, false},
    {"ShowMRECBanner", [] { AdsManager::ShowMRECBanner(); },
     "Playbase: Show MREC Banner Called ----------> Placement Name : Default", true, false},
    {"HideMRECBanner", [] { AdsManager::HideMRECBanner(); }, "Playbase: Hide MREC Banner Called ---------->", false, false},
    {"ShowCrosspromoIcon", [] { AdsManager::ShowCrosspromoIcon(); }, "Playbase: Show Crosspromo Icon Called ---------->", false,
     true},
    {"HideCrosspromoIcon", [] { AdsManager::HideCrosspromoIcon(); }, "Playbase: Hide Crosspromo Icon Called ---------->", false,
     true},
    {"ShowCrosspromoVideo", [] { AdsManager::ShowCrosspromoVideo(); }, "Playbase: Show Crosspromo Video Called ---------->",
     false, true},
    {"HideCrosspromoVideo", [] { AdsManager::HideCrosspromoVideo(); }, "Playbase: Hide Crosspromo Video Called ---------->",
     false, true},
    {"ShowRewardedVideo", [] { AdsManager::ShowRewardedVideo(); }, "Playbase: Rewarded Video Called ----------> Generic", false,
     false},
    {"SceneLoadEvent", [] { AdsManager::SceneLoadEvent("GamePlay"); }, nullptr, false, false},
    {"LevelStartEvent", [] { AdsManager::LevelStartEvent(1); }, nullptr, false, false},
    {"LevelCompletedEvent", [] { AdsManager::LevelCompletedEvent(1); }, nullptr, false, false},
    {"LevelFailedEvent", [] { AdsManager::LevelFailedEvent(1); }, nullptr, false, false},
};

// Runs every row in every situation and works out the expected log from the row's flags, so a new
// AdsManager call needs a new row and no new test code. A second pass repeats the rows with the
// controller destroyed.
TEST_F(AdsManagerTest, EveryRowForwardsOnlyWhenReadyAndAllowed) {
    struct Situation {
        const char* name;
        bool initialised, removeAds, crossPromo;
    };
    const Situation situations[] = {
        {"ready", true, false, true},
        {"ads removed", true, true, true},
        {"cross-promotion off", true, false, false},
        {"controller not initialised", false, false, true},
    };
    for (const Row& row : kRows) {
        for (const Situation& s : situations) {
            SCOPED_TRACE(std::string(row.name) + ", " + s.name);
            harbor->IsInitialized = s.initialised;
            SaveData::Instance->RemoveAds = s.removeAds;
            PBSettings::Instance().EnableCrossPromo = s.crossPromo;
            // Each check looks at the whole captured log, so lines from the previous call have to
            // go first.
            log.clear();
            row.call();
            // RemoveAds is expected to win without a word. ShowBanner with ads removed must leave
            // the log empty, while HideBanner in the same situation is forwarded and logs its
            // line.
            const bool refusedSilently = s.removeAds && row.stoppedByRemoveAds;
            // For ShowCrosspromoIcon this gives true when ready, true with ads removed, false with
            // cross-promotion off and false with an uninitialised controller.
            const bool forwarded = s.initialised && !refusedSilently && !(row.needsCrossPromo && !s.crossPromo);
            if (row.line) {
                EXPECT_EQ(log.contains(row.line), forwarded);
            }
            // The warning belongs to the readiness check alone. A call held back because
            // cross-promotion is off must not produce it.
            EXPECT_EQ(log.contains("Playbase: AdHarbor Instance Not Initialized !"), !s.initialised && !refusedSilently);
            if (refusedSilently) {
                EXPECT_TRUE(log.lines().empty());
            }
        }
    }
    // Readiness is put back before the controller goes, so that its absence is the one thing left
    // to report. The harbor handle must not be dereferenced after the destroy. Cross-promotion is
    // still on from the last situation.
    harbor->IsInitialized = true;
    engine::GameObject::destroyImmediate(harbor->gameObject().handle());
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + ", no controller");
        log.clear();
        // With ads removed, the three rows that RemoveAds stops would return before they look for
        // the controller, and the warning expected here would not appear.
        SaveData::Instance->RemoveAds = false;
        row.call();
        EXPECT_TRUE(log.contains("Playbase: AdHarbor Instance Not Available !"));
        if (row.line) {
            EXPECT_FALSE(log.contains(row.line));
        }
    }
    log.clear();
    EXPECT_FALSE(AdsManager::IsRewardVideoAvailable());
    EXPECT_TRUE(log.lines().empty()) << "no readiness test, no warning";
}

// The result tells whether the placement is defined, not whether an ad was shown. Ads off for the
// project, ads off for the placement and ads removed all return true; a placement missing from the
// list returns false.
TEST_F(AdsManagerTest, ShowAdsAnswersWhetherThePlacementIsDefined) {
    harbor->IsInitialized = true;
    PBSettings& s = PBSettings::Instance();
    // MainMenu is left out to be the undefined placement, and LevelComplete is listed but switched
    // off.
    s.AdPlacement = {{true, PlacementNames::PauseScreen, PlacementTypes::Network},
                     {false, PlacementNames::LevelComplete, PlacementTypes::Network}};
    struct Case {
        const char* why;
        PlacementNames placement;
        bool adsOn, removeAds, result;
        const char* line;
        bool interstitial;
    };
    const Case cases[] = {
        {"undefined placement", PlacementNames::MainMenu, true, false, false,
         "Playbase: Placement not defined for MainMenu in PBSettings !", false},
        {"project ads off", PlacementNames::PauseScreen, false, false, true, "Playbase: Ads are turned off for this Project !",
         false},
        {"placement off", PlacementNames::LevelComplete, true, false, true, "Playbase: Ads are turned off for this Placement !",
         false},
        {"network placement", PlacementNames::PauseScreen, true, false, true,
         "Playbase: Show Advertisement Called ----------> Placement Name : PauseScreen", true},
        {"ads removed", PlacementNames::PauseScreen, true, true, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        s.EnableAdvertisements = c.adsOn;
        SaveData::Instance->RemoveAds = c.removeAds;
        log.clear();
        EXPECT_EQ(AdsManager::ShowAds(c.placement), c.result);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
        // Checked for every case, so the refusing cases also prove that no interstitial request
        // slipped through besides their own message.
        EXPECT_EQ(log.contains("Show Advertisement Called"), c.interstitial);
    }
}

// Reads the counter from the file itself, past the save record in memory. An answer of -1 means no
// parsable file or no such key, which keeps a missing value apart from a saved 0.
int32_t savedCounter(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto json = engine::parseJson(text.str());
    return json ? json->value("PelworthAdsConditionalCounter", -1) : -1;
}

// Covers the counter in three settings: it cycles and is saved with cross-promotion on, stays put
// with it off, and stays put while the controller is not ready.
TEST_F(AdsManagerTest, BothPlacementsCycleTheSavedCounterAndNeedCrossPromotion) {
    harbor->IsInitialized = true;
    PBSettings& s = PBSettings::Instance();
    s.EnableAdvertisements = true;
    s.AdPlacement = {{true, PlacementNames::LevelComplete, PlacementTypes::Both}};
    const auto file = engine::DataFolder::file("SavedGame.json");

    s.EnableCrossPromo = true;
    // From 0 the counter climbs to 6 and the next request wraps it to 1, not to 0. Thirteen
    // requests cover two full rounds and the start of a third.
    const int32_t expected[] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("request " + std::to_string(i + 1));
        EXPECT_TRUE(AdsManager::ShowAds(PlacementNames::LevelComplete));
        EXPECT_EQ(SaveData::Instance->PelworthAdsConditionalCounter, expected[i]);
        EXPECT_EQ(savedCounter(file), expected[i]) << "written after each request";
    }
    // No house ad is loaded yet, so the house requests (1, 6, 12) fall back to the network.
    EXPECT_EQ(countLines("Show Advertisement Called ----------> Placement Name : LevelComplete"), 13);

    // Memory and file are both set to 0 first. Otherwise the file would still hold 1 from the
    // thirteenth request, and the later check for 0 would say nothing about the new calls.
    SaveData::Instance->PelworthAdsConditionalCounter = 0;
    PB_SaveSystem::SaveProgress();
    s.EnableCrossPromo = false;
    log.clear();
    for (int i = 0; i < 13; ++i) AdsManager::ShowAds(PlacementNames::LevelComplete);
    EXPECT_EQ(countLines("Show Advertisement Called ----------> Placement Name : LevelComplete"), 13);
    EXPECT_EQ(SaveData::Instance->PelworthAdsConditionalCounter, 0);
    EXPECT_EQ(savedCounter(file), 0);

    s.EnableCrossPromo = true;
    harbor->IsInitialized = false;
    AdsManager::ShowAds(PlacementNames::LevelComplete);
    EXPECT_EQ(SaveData::Instance->PelworthAdsConditionalCounter, 0) << "not ready: counter left alone";
}

// With a house ad loaded, the house requests of a Both placement (1, 6 and 12 from a fresh
// record) show it and only those; the rest go to the network.
TEST_F(AdsManagerTest, BothPlacementsShowALoadedHouseAdExactlyOnTheHouseRequests) {
    harbor->IsInitialized = true;
    harbor->canShowAd = true;
    PBSettings& s = PBSettings::Instance();
    s.EnableAdvertisements = true;
    s.EnableCrossPromo = true;
    s.AdPlacement = {{true, PlacementNames::LevelComplete, PlacementTypes::Both}};
    // The cross-promotion component reports itself initialised with an ad ready, as its sync does.
    harbor->StartCrosspromo();
    PelworthAds::OnAdsInitialized.raise();
    // The loop below writes through this handle, so the test has to end here if the component was
    // not created.
    ASSERT_TRUE(harbor->_PelworthAds);
    ASSERT_TRUE(harbor->IsCrosspromoInitialized);
    struct Loaded {
        const char* name;
        bool video;
        const char* shown;
    };
    const Loaded kinds[] = {
        {"interstitial", false, "Show CrossPromo Interstitial Called ----------> Placement Name : LevelComplete"},
        {"interstitial video", true, "Show CrossPromo Interstitial Video Called ----------> Placement Name : LevelComplete"},
    };
    for (const Loaded& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Exactly one kind of house ad is ready per round, which shows that either kind can fill a
        // house request and is announced with its own line.
        harbor->_PelworthAds->isInterstitialAdReady = !kind.video;
        harbor->_PelworthAds->isInterstitialVideoAdReady = kind.video;
        // The choice follows the counter's value before the request. Request 1 starts from 0, and
        // requests 6 and 12 start from 5. Request 7 also ends on 1, but it starts from 6 and must
        // go to the network.
        SaveData::Instance->PelworthAdsConditionalCounter = 0;
        std::vector<int> house;
        for (int request = 1; request <= 13; ++request) {
            // Clearing per request makes the counts below belong to this request alone.
            log.clear();
            ASSERT_TRUE(AdsManager::ShowAds(PlacementNames::LevelComplete));
            const bool shownHouse = countLines(kind.shown) == 1;
            const bool shownNetwork = countLines("Show Advertisement Called ----------> Placement Name : LevelComplete") == 1;
            // One flag must be true and the other false. Showing neither ad, showing both, or
            // logging a line twice, which makes its flag false, fails here.
            EXPECT_NE(shownHouse, shownNetwork) << "one ad a request, request " << request;
            if (shownHouse) house.push_back(request);
        }
        EXPECT_EQ(house, (std::vector<int>{1, 6, 12}));
    }
}

} // namespace

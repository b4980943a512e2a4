// Start-up against the product server: titles, promo lines and creatives become AdData and kind
// lists, every enabled kind gets its files, and answers that cannot be used stop the start.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "CannedServer.h"
#include "CrossPromoFixture.h"
#include "crosspromo/PelworthURLs.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"

namespace crosspromo::test {
namespace {

namespace fs = std::filesystem;

// Maps a project id to its position in adData by linear search, since the kind lists hold
// positions: with 101, 102 and 103 loaded, 102 gives 1. An unknown id gives -1, which must not
// reach the size_t casts that index adData.
int32_t positionOf(const PelworthAds& ads, int32_t project) {
    for (std::size_t i = 0; i < ads.adData.size(); ++i)
        if (ads.adData[i].project == project) return static_cast<int32_t>(i);
    return -1;
}

std::vector<int32_t> sorted(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The files a kind's current title needs, as links.
std::vector<std::string> currentFiles(const PelworthAds& ads, AdTypes kind) {
    // CurrentTitle gives a position in adData. A kind without a current title yields an empty
    // list, and a loop over that checks no file, so readiness has to be tested separately.
    std::optional<int32_t> t = ads.CurrentTitle(kind);
    if (!t) return {};
    const AdData& a = ads.adData[static_cast<std::size_t>(*t)];
    // An index of -1, as set before the first rotation, or one past the end becomes an empty link
    // instead of an out-of-range read, and the caller's assertion on empty links then reports it.
    auto at = [](const std::vector<std::string>& v, int32_t i) { return i >= 0 && i < (int32_t)v.size() ? v[i] : ""; };
    switch (kind) {
    case AdTypes::ICON:
    case AdTypes::BANNER: return {a.iconFileLink};
    case AdTypes::INTERSTITIAL:
    // Natives read the interstitial images through the same counter, so a request for either kind
    // moves the picture of both when they sit on one title.
    case AdTypes::NATIVE: return {at(a.interstitialFileLink, a.interstitialFileCounter), a.iconFileLink};
    case AdTypes::VIDEO: return {at(a.videoFileLink, a.videoFileCounter)};
    case AdTypes::INTERSTITIALVIDEO:
        return {at(a.interstitialVideoLink, a.interstitialVideoCounter), at(a.interstitialFileLink, a.interstitialFileCounter),
                a.iconFileLink};
    // Native videos take their file from videoFileLink, the list plain videos use, not from
    // interstitialVideoLink.
    case AdTypes::NATIVEVIDEO: return {at(a.videoFileLink, a.videoFileCounter), a.iconFileLink};
    default: return {};
    }
}

class PelworthAdsSyncTest : public CrossPromoFixture {};

TEST_F(PelworthAdsSyncTest, EveryKindBecomesReadyWithItsFilesCachedUnderItsTitle) {
    int initialized = 0;
    uint64_t sub = PelworthAds::OnAdsInitialized.subscribe([&] { ++initialized; });
    ASSERT_TRUE(startAndWaitReady());
    // The event is static and outlives this test, while the callback refers to a local counter;
    // left subscribed, a later start would write to a dead variable.
    PelworthAds::OnAdsInitialized.unsubscribe(sub);
    PelworthAds& ads = *ads_;
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(ads.projects, (std::vector<int32_t>{101, 102, 103}));
    EXPECT_EQ(PelworthURLs::AD_BASE, PBSettings::GetServerBaseURL() + "pelworthads/ads/");
    ASSERT_EQ(ads.adData.size(), 3u);
    const AdData& crates = ads.adData[1];
    EXPECT_EQ(crates.name, "Crate Cascade");
    EXPECT_EQ(crates.downloadLink, "https://pelworth.example/games/crate-cascade");
    EXPECT_EQ(crates.interstitialFileLink, (std::vector<std::string>{"102/interstitial.png", "102/interstitial2.png"}));
    EXPECT_EQ(crates.videoFileLink, (std::vector<std::string>{"102/video.mp4"}));
    ASSERT_TRUE(crates.promoMessage.has_value());

    // Positions into adData, not ids; icons serve banners, images natives, interstitial videos native videos.
    EXPECT_EQ(sorted(ads.IconAds), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(sorted(ads.BannerAds), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(sorted(ads.InterstitialAds), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(sorted(ads.NativeAds), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(ads.VideoAds, (std::vector<int32_t>{1}));
    EXPECT_EQ(ads.InterstitialVideoAds, (std::vector<int32_t>{1}));
    EXPECT_EQ(ads.NativeVideoAds, ads.VideoAds) << "native videos draw from the titles with videos";

    for (AdTypes kind : kAllKinds) {
        SCOPED_TRACE(std::string(EnumName(kind)));
        EXPECT_TRUE(ready(ads, kind));
        for (const std::string& link : currentFiles(ads, kind)) {
            ASSERT_FALSE(link.empty());
            EXPECT_TRUE(fs::is_regular_file(data() / link)) << link;
        }
    }
    EXPECT_FALSE(ads.InitRequest) << "the start-up sequence ran to its end";
    EXPECT_EQ(ads.requestIndex, -1);
    EXPECT_TRUE(ads.RequestQueues.empty());
}

TEST_F(PelworthAdsSyncTest, CachedCreativesMakeTheNextStartReadyWithoutTheStore) {
    engine::Random::seed(3); // both starts shuffle alike, so the same titles are current
    ASSERT_TRUE(startAndWaitReady());
    engine::GameObject::destroyImmediate(object_);
    ads_ = {};
    // The store loses its files; only the answers remain.
    for (const auto& entry : fs::directory_iterator(store()))
        if (entry.is_directory()) fs::remove_all(entry.path());
    // Capture begins after the first start, so a failed download found in it can only come from
    // the second. With the creative directories gone, a new fetch would fail and log that line.
    engine::LogCapture log;
    makeAds();
    // Seeded again right before the start, since the first run has advanced the generator. Another
    // shuffle could make titles current whose files the first start did not fetch.
    engine::Random::seed(3);
    ASSERT_TRUE(startAndWaitReady());
    EXPECT_FALSE(log.contains("Ads download Failed.")) << "nothing was fetched again";
}

TEST_F(PelworthAdsSyncTest, InterstitialAndNativeOfOneTitleShareTheImageRotation) {
    ASSERT_TRUE(startAndWaitReady());
    PelworthAds& ads = *ads_;
    const int32_t crates = positionOf(ads, 102);
    // Kind lists hold positions in adData and a current field holds an index into such a list, so
    // the title's position is looked up in each list separately. A title missing from the list
    // would give an index one past the end.
    auto at = [&](std::vector<int32_t>& list, int32_t& current) {
        current = static_cast<int32_t>(std::find(list.begin(), list.end(), crates) - list.begin());
    };
    at(ads.InterstitialAds, ads.currentInterstitial);
    at(ads.NativeAds, ads.currentNative);
    AdData& a = ads.adData[static_cast<std::size_t>(crates)];
    // A counter of -1 makes the next request land on image 0. With two images the requests then
    // step from -1 to 0, 1 and back to 0, whichever of the two kinds asks.
    a.interstitialFileCounter = -1;
    std::vector<int32_t> seen;
    for (auto request :
         {&PelworthAds::RequestInterstitialAd, &PelworthAds::RequestNativeAd, &PelworthAds::RequestInterstitialAd}) {
        (ads.*request)();
        seen.push_back(a.interstitialFileCounter);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 0})) << "first image first, then the second, then wrapping";
    ASSERT_TRUE(runUntil([&] { return ads.isInterstitialAdReady && ads.isNativeAdReady; }));
}

TEST_F(PelworthAdsSyncTest, TitlesWithoutIconRowOrPromoLineStayOutOfWhatTheyCannotServe) {
    const int64_t account = storage_->projectAnyOwner(37)->accountId;
    server::ProjectRecord bare;
    bare.id = 104, bare.accountId = account, bare.name = "Quiet Quarry";
    bare.downloadLink = "https://pelworth.example/games/quiet-quarry";
    storage_->saveProject(bare);
    addCreative(104, AdTypes::INTERSTITIAL, "104/interstitial.png", "101/interstitial.png"); // no icon row
    server::ProjectRecord mute;
    mute.id = 105, mute.accountId = account, mute.name = "Mute Mill";
    storage_->saveProject(mute);
    addCreative(105, AdTypes::ICON, "105/icon.png", "101/icon.png"); // no promo line
    // The saved order fixes the positions checked below: 104 comes fourth and 105 fifth, so they
    // land at 3 and 4 in adData.
    storage_->saveCrossPromoted(37, {101, 102, 103, 104, 105});
    // Only icons and banners take part in the start. Interstitials are switched on later, because
    // the shuffle could otherwise make 104 current, whose missing icon would keep that kind from
    // becoming ready.
    host_->enabled = {{AdTypes::VIDEO, false},
                      {AdTypes::INTERSTITIALVIDEO, false},
                      {AdTypes::NATIVEVIDEO, false},
                      {AdTypes::INTERSTITIAL, false},
                      {AdTypes::NATIVE, false}};
    ASSERT_TRUE(startAndWaitReady());
    PelworthAds& ads = *ads_;
    const int32_t quarry = positionOf(ads, 104), mill = positionOf(ads, 105);
    ASSERT_EQ(quarry, 3);
    ASSERT_EQ(mill, 4);
    EXPECT_EQ(std::count(ads.IconAds.begin(), ads.IconAds.end(), quarry), 0);
    // The lists are filled for disabled kinds too, so 104 is in InterstitialAds although that kind
    // was off during the start.
    EXPECT_EQ(std::count(ads.InterstitialAds.begin(), ads.InterstitialAds.end(), quarry), 1);
    EXPECT_EQ(std::count(ads.BannerAds.begin(), ads.BannerAds.end(), mill), 1);
    EXPECT_FALSE(ads.adData[static_cast<std::size_t>(mill)].promoMessage.has_value());
    EXPECT_EQ(ads.GetPromoText(mill), "");

    // The interstitial of the title without an icon never becomes ready, and says why.
    host_->enabled[AdTypes::INTERSTITIAL] = true;
    ads.currentInterstitial = static_cast<int32_t>(std::find(ads.InterstitialAds.begin(), ads.InterstitialAds.end(), quarry) -
                                                   ads.InterstitialAds.begin());
    engine::LogCapture log;
    ads.RequestInterstitialAd();
    // The failing case has no ready flag to wait for, so a fixed second of running gives the
    // request time to end.
    run(1);
    EXPECT_FALSE(ads.isInterstitialAdReady);
    EXPECT_TRUE(log.contains("empty link"));
    EXPECT_FALSE(ads.ShowInterstitialAd());

    // The banner of the title without a promo line shows with an empty line.
    ads.currentBanner = static_cast<int32_t>(std::find(ads.BannerAds.begin(), ads.BannerAds.end(), mill) - ads.BannerAds.begin());
    ads.RequestBanneAd();
    ASSERT_TRUE(runUntil([&] { return ads.isBannerAdReady; }));
    ads.ShowBannerAd();
    ASSERT_FALSE(host_->displays.empty());
    EXPECT_EQ(host_->displays.back(), std::make_pair(AdTypes::BANNER, std::string("Mute Mill")));
}

// Answers the start-up cannot use, from a canned server: what it logs and how far it gets.
struct StopCase {
    const char* what;
    // Bodies for the three requests of the start, in the order they are needed: the base address,
    // the titles with their promo lines, the creative rows. A case that stops early leaves the
    // later ones empty.
    std::string base, project, creatives;
    int32_t projectId;
    const char* logged; // a line that must appear ("" for none expected)
    // Expected isInitialized, which is not the same as the event: an empty title list sets the
    // flag but raises nothing.
    bool initialized;
    int creativeRequests;
};

TEST_F(PelworthAdsSyncTest, AnswersThatCannotBeUsedStopTheStartWithAClearLine) {
    // Titles and promo lines come in one answer, split by a line break: ids on the first line,
    // promo lines on the second. The cases join the two strings to form it.
    const std::string list = R"({"Data":[{"Id":101}]})";
    const std::string texts = R"({"Data":[{"Project":101,"PromoMessage":"Go"}]})";
    const std::string rows =
        R"({"Data":[{"Name":"V","Project":101,"AdType":1,"FileLink":"101/icon.png","DownloadLink":"https://x.example/v"}]})";
    CannedServer canned;
    const std::vector<StopCase> cases = {
        {"refused base", "Sorry, invalid request.", "", "", 37, "Failed to fetch URL: server refused", false, 0},
        {"base that is no address", "<html>Not found</html>", "", "", 37, "Failed to fetch URL: answer is no http(s) address",
         false, 0},
        {"project id missing", canned.base(), "", "", -1, "Project Id Not Created. Sync Project First", false, 0},
        {"no promo message synced", canned.base(), list + "\nNo Promo Message Synced", "", 37, "", false, 0},
        {"no promo line at all", canned.base(), list, "", 37, "has no promo line", false, 0},
        {"refused project", canned.base(), "Sorry, invalid request.", "", 37, "", false, 0},
        {"refused creatives", canned.base(), list + "\n" + texts, "Mismatch in projects", 37, "Mismatch in projects", false, 0},
        {"no titles", canned.base(),
         R"({"Data":[]})"
         "\n"
         R"({"Data":[]})",
         R"({"Data":[]})", 37, "No Ids Fetched. Please check the server", true, 0},
        {"usable", canned.base(), list + "\n" + texts, rows, 37, "", true, 1},
    };
    PBSettings::SetServerBaseURL(canned.base());
    // Creative requests get bytes that are no picture. That suffices here, as the cases count
    // requests and do not look at decoded images.
    canned.anyCreative("not really a picture");
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        canned.answer("/utilities/fetchBaseURLs.php", c.base);
        canned.answer("/pelworthads/scripts/fetchcpproject.php", c.project);
        canned.answer("/pelworthads/scripts/fetchcpadurl.php", c.creatives);
        SharedUtils::ProjectID = c.projectId;
        const int before = canned.creativeHits();
        engine::LogCapture log;
        int raised = 0;
        uint64_t sub = PelworthAds::OnAdsInitialized.subscribe([&] { ++raised; });
        PelworthAds& ads = makeAds();
        ads.Initialize();
        // The stopped cases never become ready, so the loop waits a fixed time instead of polling
        // for a condition.
        settle(0.4);
        PelworthAds::OnAdsInitialized.unsubscribe(sub);
        EXPECT_EQ(ads.isInitialized, c.initialized);
        // Raised once for the usable case. The case without titles is initialized too, but with 0
        // creative requests it expects 0 events.
        EXPECT_EQ(raised, c.initialized && c.creativeRequests > 0 ? 1 : 0);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        EXPECT_EQ(canned.creativeHits() - before, c.creativeRequests);
        engine::GameObject::destroyImmediate(object_);
        ads_ = {};
        // AD_BASE is static and would carry a usable address into the next case, which has to
        // depend on its own base answer alone.
        PelworthURLs::AD_BASE.clear();
    }
}

} // namespace
} // namespace crosspromo::test

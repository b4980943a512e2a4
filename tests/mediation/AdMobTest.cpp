/*
 * Tests the AdMob adapter, both through the controller and on an object of its own: the hidden
 * MREC view, consent on requests, app-open ads, removed ads, test units, and rewarded and
 * interstitial ads. Requests are read from the load log of admob(), while what is on screen is
 * read from network(), which the mediation ads share. The age of an app-open ad is measured with a
 * clock the tests set themselves, apart from the engine time that run() advances.
 */
#include <string>

#include "MediationFixture.h"
#include "mediation/AH_AdMob.h"

namespace mediation::test {
namespace {

double fakeNow = 1'000'000;
// A plain function, so that it can be put into AH_AdMob::Now; it returns whatever fakeNow holds at
// the time of the call.
double nowForTests() { return fakeNow; }

class AdMobTest : public MediationFixture {
protected:
    // The clock is put in place before a test creates an adapter, and its value is set back
    // because a test may have moved it on.
    void SetUp() override {
        MediationFixture::SetUp();
        AH_AdMob::Now = nowForTests;
        fakeNow = 1'000'000;
    }
    // AH_AdMob::Now is static, so the test clock is taken out again and does not reach other
    // fixtures.
    void TearDown() override {
        AH_AdMob::Now = nullptr;
        MediationFixture::TearDown();
    }
};

TEST_F(AdMobTest, MrecLoadsHiddenAndTheControllerShowsAndHidesIt) {
    AdHarbor& ah = startedController();
    AH_AdMob* admobAdapter = ah._AdMob.get();
    ASSERT_NE(admobAdapter, nullptr);
    ASSERT_EQ(admob().loadCount(AdMobFormat::Mrec), 1);
    EXPECT_EQ(admob().loads().back().unitId, "mrec-unit");
    EXPECT_EQ(admob().loads().back().position, AdMobPosition::BottomLeft);
    EXPECT_EQ(admob().loads().back().extras.at("npa"), "0");
    uint64_t view = admobAdapter->mrecBannerView;
    EXPECT_FALSE(admob().isVisible(view)) << "kept hidden until shown";
    ah.ShowMRECBanner();
    EXPECT_TRUE(admob().isVisible(view));
    ah.HideMRECBanner();
    EXPECT_FALSE(admob().isVisible(view));

    // With no view, asking requests one and answers false.
    admob().destroy(view);
    // Zero marks that the adapter has no view. Without this it would still hold the id of the view
    // destroyed above.
    admobAdapter->mrecBannerView = 0;
    EXPECT_FALSE(admobAdapter->IsMRECAvailable());
    EXPECT_EQ(admob().loadCount(AdMobFormat::Mrec), 2);
}

TEST_F(AdMobTest, RequestsCarryTheConsentAsNpa) {
    engine::Preferences::setInt("ConsentGiven", 2); // asked earlier, never accepted
    AdHarbor& ah = makeController();
    ah.Initialize();
    run(1.5);
    ASSERT_FALSE(admob().loads().empty());
    // The MREC test above, with consent given, expects "0" here; without it the request asks for
    // non-personalised ads.
    EXPECT_EQ(admob().loads().back().extras.at("npa"), "1");
}

TEST_F(AdMobTest, AppOpenShowsAtFirstLoadAndOnlyWithinFourHours) {
    AHSettings::Instance().AdmobIDs_Google->AdUnits.AppOpenId = "appopen-unit";
    AdHarbor& ah = startedController();
    EXPECT_EQ(network().showingKind(), "app open");
    network().close(); // closing loads the next one
    run(0.6);
    AH_AdMob* a = ah._AdMob.get();
    ASSERT_TRUE(a->IsAppOpenAdAvailable());

    // Going to the background and back shows the ad kept from the last load, with no new request
    // needed first.
    admob().setAppState(AdMobAppState::Background);
    admob().setAppState(AdMobAppState::Foreground);
    EXPECT_EQ(network().showingKind(), "app open");
    network().close();
    run(0.6);

    int loads = admob().loadCount(AdMobFormat::AppOpen);
    // Only the test clock moves, to one past the limit, and no engine time runs. Returning must
    // then show nothing and request exactly one replacement.
    fakeNow += AH_AdMob::APPOPEN_TIMEOUT + 1; // the kept ad went stale
    admob().setAppState(AdMobAppState::Foreground);
    EXPECT_FALSE(network().isShowing());
    EXPECT_EQ(admob().loadCount(AdMobFormat::AppOpen), loads + 1);
}

TEST_F(AdMobTest, PauseAndResumeReachBothSdks) {
    AHSettings::Instance().AdmobIDs_Google->AdUnits.AppOpenId = "appopen-unit";
    startedController();
    // Frees the screen and starts the next load, which is the ad the resume below shows.
    network().close(); // the first-start app-open ad
    run(0.6);
    engine_.sendApplicationPause(true);
    EXPECT_TRUE(med().paused());
    EXPECT_FALSE(network().isShowing());
    engine_.sendApplicationPause(false);
    EXPECT_FALSE(med().paused());
    EXPECT_EQ(network().showingKind(), "app open") << "coming back shows the kept app-open ad";
}

TEST_F(AdMobTest, RemovedAdsRequestNoBannerMrecOrAppOpen) {
    AHSettings::Instance().AdmobIDs_Google->AdUnits.AppOpenId = "appopen-unit";
    SaveData::Instance->RemoveAds = true;
    AdHarbor& ah = startedController();
    AH_AdMob* a = ah._AdMob.get();
    // Called on the adapter directly, past the controller, so the empty load log shows that the
    // adapter itself respects the removed ads.
    a->RequestBanner();
    a->ShowAppOpenAd();
    EXPECT_FALSE(a->IsMRECAvailable());
    admob().setAppState(AdMobAppState::Foreground);
    EXPECT_EQ(admob().loads().size(), 0u);
    EXPECT_FALSE(network().isShowing());
}

TEST_F(AdMobTest, TestModeReplacesOnlyTheMrecAndAppOpenUnitsOnGoogleAndApple) {
    AHSettings& s = AHSettings::Instance();
    s.TestAdUnits_Google.MrecId = "test-mrec-android";
    s.TestAdUnits_Google.AppOpenId = "test-open-android";
    s.TestAdUnits_Apple.MrecId = "test-mrec-ios";
    // Apple gets a copy of Google's record, so the same banner and interstitial units can be
    // expected on each platform.
    s.AdmobIDs_Apple = s.AdmobIDs_Google;
    struct Case {
        Platforms platform;
        const char* mrec;
    };
    // The Amazon case keeps "mrec-unit" even in test mode, as the test units are used for Google
    // and Apple only.
    for (const Case& c : {Case{Platforms::Google, "test-mrec-android"}, Case{Platforms::Apple, "test-mrec-ios"},
                          Case{Platforms::Amazon, "mrec-unit"}}) {
        SCOPED_TRACE(c.mrec);
        s.Platform = c.platform;
        s.TestMode = true;
        // The adapter sits on an object without a controller and is initialised by hand after
        // platform and test mode are set. It is destroyed at the end of the round, so two never
        // exist together.
        engine::Handle<engine::GameObject> obj = engine::GameObject::create("AdMob");
        AH_AdMob& a = obj->addComponent<AH_AdMob>();
        a.Initialize();
        EXPECT_EQ(a.adUnits.MrecId, c.mrec);
        EXPECT_EQ(a.adUnits.BannerId, "banner-unit");
        EXPECT_EQ(a.adUnits.InterstitialId, "interstitial-unit");
        engine::GameObject::destroyImmediate(obj);
    }
}

TEST_F(AdMobTest, RewardedThroughAdMobPaysTheControllerOnce) {
    AdHarbor& ah = startedController();
    AH_AdMob* a = ah._AdMob.get();
    EventCounter loaded(AdHarbor::OnRewardedVideoLoaded);
    EventCounter paid(AdHarbor::OnRewardedVideoCompleted);
    EXPECT_FALSE(a->IsRewardedVideoAvailable()); // requests one
    run(0.6);
    EXPECT_EQ(loaded.count, 1);
    ASSERT_TRUE(a->IsRewardedVideoAvailable());
    a->ShowRewardedVideo();
    EXPECT_EQ(network().showingKind(), "admob rewarded video");
    // The first video is still on screen; this call must neither show another nor lead to a second
    // payout.
    a->ShowRewardedVideo(); // the used ad cannot be shown again
    network().complete();
    EXPECT_EQ(paid.count, 1);
}

TEST_F(AdMobTest, InterstitialClosedNotifiesTheControllerAndReloads) {
    AdHarbor& ah = startedController();
    AH_AdMob* a = ah._AdMob.get();
    a->RequestInterstitial();
    run(0.6);
    ASSERT_TRUE(a->IsInterstitialAvailable());
    EventCounter closed(AdHarbor::OnInterstitialAdClosed);
    a->ShowInterstitial();
    EXPECT_FALSE(a->IsInterstitialAvailable()) << "a shown interstitial is used up";
    network().close();
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(ah.ImpressionCount, 0) << "only mediation interstitials count";
    // Nobody asks for this load: closing the interstitial requested it.
    run(0.6);
    EXPECT_TRUE(a->IsInterstitialAvailable());
}

} // namespace
} // namespace mediation::test

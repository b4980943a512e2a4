/*
 * Tests the mediation controller as a whole: start-up and privacy metadata, interstitial timing,
 * rewarded payouts, banners and retries, cross-promotion, and ids fetched from a server. Most
 * tests change the settings, call startedController(), move time on with run(), and then look at
 * what reached the SDK, what the network shows and which static events fired. Settings that steer
 * start-up have to be written before the controller is made. The fetch tests clear the app key, so
 * that Initialize must ask a local server first, and wait with runUntil because the reply comes
 * from another thread.
 */
#include <string>
#include <vector>

#include "AdTestServer.h"
#include "MediationFixture.h"
#include "crosspromo/PelworthAds.h"
#include "mediation/AH_AdMob.h"
#include "mediation/AH_GameAnalytics.h"
#include "mediation/AH_PrivacyConsent.h"

namespace mediation::test {
namespace {

using engine::LogCapture;

class AdHarborTest : public MediationFixture {};

TEST_F(AdHarborTest, StartsTheSdkWithTheKeyAndPrivacyMetadataThenRequestsBannerAndInterstitial) {
    struct Case {
        bool childDirected;
        std::vector<std::string> firstTwo;
        std::string rating;
        std::string pangle;
    };
    // The order of the first two entries differs as well as their values: for a child-directed app
    // the device id opt-out is sent first.
    for (const Case& c : {Case{false, {"is_child_directed=false", "is_deviceid_optout=false"}, "MAX_AD_CONTENT_RATING_T", "0"},
                          Case{true, {"is_deviceid_optout=true", "is_child_directed=true"}, "MAX_AD_CONTENT_RATING_G", "1"}}) {
        SCOPED_TRACE(c.childDirected);
        // Start-up is tested from scratch in each round, so the fixture is taken down and set up
        // by hand. The settings are written after that, or the new set-up could undo them.
        TearDown();
        SetUp();
        AHSettings::Instance().ChildDirected = c.childDirected;
        // Subscribed before the start, since the event is raised during it and would be missed
        // afterwards.
        EventCounter initialized(AdHarbor::OnMediationInitialized);
        AdHarbor& ah = startedController();

        EXPECT_TRUE(ah.IsInitialized);
        EXPECT_EQ(initialized.count, 1);
        EXPECT_EQ(med().appKey(), "app-key-google");
        EXPECT_EQ(med().consent(), std::optional<bool>(true));
        const std::vector<std::string>& meta = med().metaDataLog();
        // Guards the reads below, which reach up to begin() + 3.
        ASSERT_GE(meta.size(), 3u);
        EXPECT_EQ(meta[0], "do_not_sell=false");
        EXPECT_EQ(std::vector<std::string>(meta.begin() + 1, meta.begin() + 3), c.firstTwo);
        EXPECT_EQ(med().metaData("AdMob_MaxContentRating"), c.rating);
        EXPECT_EQ(med().metaData("Pangle_COPPA"), c.pangle);
        EXPECT_EQ(meta.back(), "Facebook_IS_CacheFlag=ALL");
        EXPECT_EQ(med().bannerLoads(), 1);
        EXPECT_EQ(med().interstitialLoads(), 1);
        EXPECT_TRUE(ah.gameObject().getComponent<AH_AdMob>());
        EXPECT_TRUE(ah.gameObject().getComponent<AH_GameAnalytics>());
        EXPECT_TRUE(ah.gameObject().getComponent<PelworthAds>());
    }
}

TEST_F(AdHarborTest, TestModeUsesTheFixedTestKeyAndLaunchesTheTestSuite) {
    // Differs from the regular "app-key-google", so MED_KEY shows which of the two was taken.
    AHSettings::Instance().TestAppKey_Google = "0a1b2c3d";
    SharedUtils::TestAds = true; // copied into the settings' test mode at start
    AdHarbor& ah = startedController();
    EXPECT_EQ(ah.MED_KEY, "0a1b2c3d");
    EXPECT_EQ(med().metaData("is_test_suite"), "enable");
    EXPECT_TRUE(med().testSuiteLaunched());
}

TEST_F(AdHarborTest, AdTimerSpacesInterstitialsExactly) {
    AdHarbor& ah = startedController(); // 1.5 s in, the interstitial is ready
    ASSERT_TRUE(ah.isInterstitialLoaded);
    {
        LogCapture log;
        EXPECT_FALSE(ah.ShowInterstitial(false));
        EXPECT_TRUE(log.contains("Cannot show interstitial before 20 seconds !"));
    }
    // The wait counts from creation: 1.5 s have passed in startedController and 18.4 more make
    // 19.9, just short of 20. The 0.15 below brings it to 20.05.
    run(18.4); // 19.9 s since creation
    EXPECT_FALSE(AdHarbor::CanShowAd());
    EXPECT_FALSE(ah.ShowInterstitial(false));
    run(0.15); // past 20 s
    EXPECT_TRUE(AdHarbor::CanShowAd());
    EXPECT_TRUE(ah.ShowInterstitial(false));
    // A true from ShowInterstitial means the show is scheduled, not that it is on screen. After
    // 0.9 s nothing is visible yet, after 1.1 s it is.
    run(0.9);
    EXPECT_FALSE(network().isShowing()) << "shown before the ad delay";
    run(0.2);
    EXPECT_EQ(network().showingKind(), "interstitial");
    EXPECT_FALSE(ah.isInterstitialLoaded);

    EventCounter closed(AdHarbor::OnInterstitialAdClosed);
    network().close();
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(ah.ImpressionCount, 1);
    // Closing the interstitial, not showing it, clears the permission and starts the next wait.
    EXPECT_FALSE(ah.canShowAd);
    run(1.0); // reloaded, but the timer runs again
    EXPECT_TRUE(ah.isInterstitialLoaded);
    EXPECT_FALSE(ah.ShowInterstitial(false));
    EXPECT_FALSE(ah.ShowCrosspromoInterstitial());
    // With the 1.0 s above this makes 20.1 s since the close, so the second wait is over too.
    run(19.1);
    EXPECT_TRUE(ah.ShowInterstitial(false));
}

TEST_F(AdHarborTest, ForcedInterstitialIgnoresTheTimerButNotTheScreen) {
    AdHarbor& ah = startedController();
    // Only 1.5 s have passed since creation, so without the force flag this would be refused.
    EXPECT_TRUE(ah.ShowInterstitial(true));
    EXPECT_FALSE(ah.ShowInterstitial(true)) << "second show while the first is scheduled";
    run(1.1);
    EXPECT_EQ(network().showingKind(), "interstitial");
    EXPECT_EQ(network().shownCount(), 1);
    ah.ShowRewardedVideo();
    EXPECT_EQ(network().showingKind(), "interstitial") << "a rewarded video over the interstitial";
}

TEST_F(AdHarborTest, AnInterstitialRefusedBehindAnotherAdCanBeShownLater) {
    // With an app-open unit configured, start-up puts an app-open ad on screen, which then stands
    // in the interstitial's way.
    AHSettings::Instance().AdmobIDs_Google->AdUnits.AppOpenId = "appopen-unit";
    AdHarbor& ah = startedController();
    ASSERT_EQ(network().showingKind(), "app open");
    // Still true, because the screen is looked at only when the scheduled show comes due, about a
    // second later.
    EXPECT_TRUE(ah.ShowInterstitial(true));
    run(1.1);
    EXPECT_EQ(network().showingKind(), "app open") << "nothing shown over the app-open ad";
    network().close();
    // Nothing is ready after the refused show, so this call answers false and makes a new request.
    // The controller must not stay stuck on the show that never happened.
    EXPECT_FALSE(ah.ShowInterstitial(true)); // asks again
    run(0.2);
    EXPECT_TRUE(ah.ShowInterstitial(true));
    run(1.1);
    EXPECT_EQ(network().showingKind(), "interstitial");
}

TEST_F(AdHarborTest, WithoutTimerInterstitialsStayAllowed) {
    AHSettings::Instance().EnableTimer = false;
    AdHarbor& ah = startedController();
    EXPECT_TRUE(ah.canShowAd);
    EXPECT_TRUE(ah.ShowInterstitial(false));
    run(1.1);
    network().close();
    EXPECT_TRUE(ah.canShowAd);
    // This second is for loading the next interstitial, not for a timer.
    run(1.0);
    EXPECT_TRUE(ah.ShowInterstitial(false));
}

TEST_F(AdHarborTest, RewardedVideoPaysOncePerCompletionAndNothingWhenClosedEarly) {
    AdHarbor& ah = startedController();
    run(1.0); // the SDK loads rewarded videos by itself after initialising
    ASSERT_TRUE(ah.IsRewardedVideoAvailable());
    EventCounter paid(AdHarbor::OnRewardedVideoCompleted);

    ah.ShowRewardedVideo();
    ASSERT_EQ(network().showingKind(), "rewarded video");
    EXPECT_FALSE(ah.IsRewardedVideoAvailable()) << "a shown video is used up";
    network().close(); // closed early
    EXPECT_EQ(paid.count, 0);

    // Time for the SDK to load the next video, as the one closed early cannot be shown again.
    run(1.0);
    ah.ShowRewardedVideo();
    network().complete();
    EXPECT_EQ(paid.count, 1);
    // A network that reports the reward a second time for the same video pays nothing more.
    med().onRewardedVideoAdRewarded.raise(MediationPlacement{"DefaultRewardedVideo", "Virtual Item", 1},
                                          MediationAdInfo{"TestNetwork", "", ""});
    EXPECT_EQ(paid.count, 1);

    // A new video can pay again: the count goes from 1 to 2, so the guard against double rewards
    // holds per video and not for the whole session.
    run(1.0);
    ah.ShowRewardedVideo();
    network().complete();
    EXPECT_EQ(paid.count, 2);
}

TEST_F(AdHarborTest, RemovedAdsRequestAndShowNoBannerOrInterstitial) {
    // Set before the start, because that is when the first banner and interstitial would be
    // requested.
    SaveData::Instance->RemoveAds = true;
    AdHarbor& ah = startedController();
    EXPECT_EQ(med().bannerLoads(), 0);
    EXPECT_EQ(med().interstitialLoads(), 0);
    ah.ShowBanner();
    EXPECT_FALSE(ah.IsInterstitialAvailable());
    // The force flag skips the timer but not the purchase, and the refusal must not request an ad
    // either, as the zero load counts below show.
    EXPECT_FALSE(ah.ShowInterstitial(true));
    EXPECT_EQ(med().bannerLoads(), 0);
    EXPECT_EQ(med().interstitialLoads(), 0);
}

TEST_F(AdHarborTest, BannerIsRequestedShownAndHidden) {
    AHSettings::Instance().BannerSize = BannerSizes::LARGE;
    AHSettings::Instance().BannerPosition = 1;
    AdHarbor& ah = startedController();
    ASSERT_TRUE(ah.isBannerLoaded);
    EXPECT_EQ(med().lastBannerSize().kind, MediationBannerSize::Kind::Large);
    EXPECT_EQ(med().lastBannerPosition(), 1);
    ah.ShowBanner();
    EXPECT_TRUE(med().bannerVisible());
    ah.HideBanner(true);
    EXPECT_FALSE(med().bannerVisible());

    // Asking while nothing is loaded requests one and answers what it had.
    ah.RequestBanner();
    EXPECT_FALSE(ah.IsBannerAvailable());
    run(0.6);
    EXPECT_TRUE(ah.IsBannerAvailable());
}

TEST_F(AdHarborTest, FailedLoadsAreRetriedWithACappedBackoff) {
    // Switched off before the start, so that the very first loads fail too.
    network().fill = false;
    AdHarbor& ah = startedController();
    run(300);
    // 2, 4, 8, 16, 32, 64, 64, 64 s: a handful of loads, not one a frame.
    EXPECT_GE(med().interstitialLoads(), 6);
    // The eight waits add up to 254 s and another 64 would pass 300. With the first load that
    // makes about nine, inside the bounds.
    EXPECT_LE(med().interstitialLoads(), 10);
    EXPECT_LE(med().bannerLoads(), 10);
    EXPECT_FALSE(ah.isInterstitialLoaded);
    network().fill = true;
    // Just longer than the longest wait of 64 s, so a retry falls into this span wherever the
    // backoff stands.
    run(65);
    EXPECT_TRUE(ah.isInterstitialLoaded);
    EXPECT_TRUE(ah.isBannerLoaded);
}

// A banner that loaded between failures starts the backoff over: 2 s, not where it had got to.
TEST_F(AdHarborTest, ALoadBetweenBannerFailuresStartsTheRetriesAtTwoSecondsAgain) {
    // Seconds of real time until the SDK has been asked for `loads` banners in all.
    auto secondsUntilBannerLoads = [&](int loads) {
        double waited = 0;
        // Time moves in steps of 0.05 s, which sets how fine the answer is. The limit of 100 s
        // ends the loop when no load comes, so the check fails instead of hanging.
        while (med().bannerLoads() < loads && waited < 100) {
            run(0.05);
            waited += 0.05;
        }
        return waited;
    };
    network().fill = false;
    AdHarbor& ah = startedController(); // the first banner load has failed (at 1.0 s)
    ASSERT_EQ(med().bannerLoads(), 1);
    // The load failed at 1.0 s and startedController ended at 1.5 s, so 0.5 of the 2 s wait is
    // already used. The tolerance of 0.11 allows for about two steps.
    EXPECT_NEAR(secondsUntilBannerLoads(2), 1.5, 0.11) << "first retry 2 s after the failure";
    run(0.6); // the second has failed too: the next retry waits 4 s
    network().fill = true;
    // The failure came 0.5 s into the 0.6 s run, so 0.1 of the 4 s wait is gone and 3.9 are left.
    EXPECT_NEAR(secondsUntilBannerLoads(3), 3.9, 0.11);
    run(0.6);
    ASSERT_TRUE(ah.isBannerLoaded);

    network().fill = false;
    ah.RequestBanner();
    // The request goes out at once, although a banner is already loaded; the load count rises from
    // 3 to 4.
    ASSERT_EQ(med().bannerLoads(), 4);
    run(0.6); // failed at 0.5 s
    EXPECT_FALSE(ah.isBannerLoaded);
    // Again 0.1 s has passed since the failure: 2 less 0.1 is 1.9. Had the backoff gone on from
    // where it was, 7.9 would be left.
    EXPECT_NEAR(secondsUntilBannerLoads(5), 1.9, 0.11) << "2 s after the failure, not 8";
}

TEST_F(AdHarborTest, CrossPromotionRequestsBeforeReadinessOnlyRetryItsStart) {
    AdHarbor& ah = startedController();
    PelworthAds* ads = ah._PelworthAds.get();
    ASSERT_NE(ads, nullptr);
    EXPECT_FALSE(ah.IsCrossPromoInitialized());
    ah.HideCrosspromoIcon();
    EXPECT_FALSE(ah.ShowCrosspromoInterstitial());

    // A video asked for early shows once the cross-promotion reports one ready.
    ah.ShowCrosspromoVideo();
    EXPECT_EQ(PelworthAds::OnVideoAdReady.count(), 1u);
    PelworthAds::OnVideoAdReady.raise();
    // The controller's wait is over; the cross-promotion, still without a video, waits on its own.
    EXPECT_EQ(PelworthAds::OnVideoAdReady.count(), 1u);
    // The cross-promotion's own waiting handler runs here and, still without a video, has to wait
    // again without adding a second handler.
    PelworthAds::OnVideoAdReady.raise();
    EXPECT_EQ(PelworthAds::OnVideoAdReady.count(), 1u) << "one waiting show, not one more per raise";

    // Raised by hand in place of a finished start; the flag and the method must both follow.
    PelworthAds::OnAdsInitialized.raise();
    EXPECT_TRUE(ah.IsCrosspromoInitialized);
    EXPECT_TRUE(ah.IsCrossPromoInitialized());
}

TEST_F(AdHarborTest, FrameworkSettingsReachTheMediationSettingsBeforeAndAfterTheControllerStarts) {
    // The two settings disagree on purpose. Creating the controller copies UDP over Google, while
    // the later change to Apple arrives through OverrideSharedData.
    PBSettings::Instance().Platform = Platforms::UDP; // handed over before the controller existed
    AHSettings::Instance().Platform = Platforms::Google;
    makeController();
    EXPECT_EQ(AHSettings::GetPlatform(), Platforms::UDP);
    PBSettings::Instance().Platform = Platforms::Apple;
    PBSettings::OverrideSharedData();
    EXPECT_EQ(AHSettings::GetPlatform(), Platforms::Apple);
}

TEST_F(AdHarborTest, SecondControllerDestroysItself) {
    AdHarbor& first = makeController();
    engine::Handle<engine::GameObject> other = engine::GameObject::create("AdHarbor2");
    other->addComponent<AdHarbor>();
    // One step is enough for the second controller to notice the first and destroy its object; the
    // handle then tests false.
    engine_.step(0.05);
    EXPECT_FALSE(other);
    EXPECT_EQ(AdHarbor::Instance(), &first);
}

// ---- no key configured: the ids come from the product server ----

class AdHarborFetchTest : public MediationFixture {
protected:
    // Without a key the controller has to fetch the ids, and with consent already stored as 1 no
    // dialogue is needed before that.
    void SetUp() override {
        MediationFixture::SetUp();
        AHSettings::Instance().MEDKEY_Google.clear();
        AHSettings::Instance().ServerBaseURL = server.base() + "/";
        engine::Preferences::setInt("ConsentGiven", 1);
    }
    // As a member it is listening before SetUp runs, which needs its address, and it lives until
    // the fixture is destroyed.
    AdTestServer server;
};

TEST_F(AdHarborFetchTest, ServerIdsSetTheKeyTimerAndAdMobUnitsThenMediationStarts) {
    AHSettings::Instance().UserSignature = "sig";
    // The reply is two JSON documents divided by a line break: first the banner rows, then the ad
    // ids.
    server.answer(AdTestServer::kAdIds, R"({"Data":[{"Platform":"Google","BannerSize":3,"BannerPosition":1,"AdTimer":45}]})"
                                        "\n"
                                        R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":" server-key "},)"
                                        R"({"Platform":"Google","Network":"AdmobAppId","AdKey":"srv-app"},)"
                                        R"({"Platform":"Google","Network":"AdmobMrecid","AdKey":"srv-mrec"}]})");
    AdHarbor& ah = makeController();
    ah.Initialize();
    ASSERT_TRUE(runUntil([&] { return ah.IsInitialized; }));
    EXPECT_EQ(server.lastBody(AdTestServer::kAdIds),
              "Signature=sig&ProjectId=" + std::to_string(SharedUtils::ProjectID) + "&Platform=Google");
    // The spaces around " server-key " are cut before the key reaches the SDK.
    EXPECT_EQ(med().appKey(), "server-key");
    EXPECT_EQ(ah.adTimer, 45.0f);
    EXPECT_EQ(AHSettings::Instance().BannerSize, BannerSizes::BANNER);
    EXPECT_EQ(AHSettings::GetAdmobAppID(), "srv-app");
    EXPECT_EQ(AHSettings::GetAdmobAdUnits()->MrecId, "srv-mrec");
    EXPECT_EQ(AHSettings::GetAdmobAdUnits()->BannerId, "banner-unit") << "empty server ids keep the editor's";
}

TEST_F(AdHarborFetchTest, RefusalsAndOutagesLeaveMediationUninitialisedButStartTheRest) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string logged;
    };
    // The first three cases answer with status 200, so the controller has to tell a refusal or
    // garbage from the body alone; the last is known by its status.
    for (const Case& c : {Case{"no data", "No Data", 200, "Mediation data is not available on the server for this project!"},
                          Case{"refused", "Invalid Signature", 200, "Invalid Signature"},
                          Case{"garbage", "{{{\n]]]", 200, "Mediation data from server is unreadable"},
                          Case{"server error", "oops", 500, "500"}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.answer(AdTestServer::kAdIds, c.body, c.status);
        // The server outlives the TearDown and SetUp above, so its count runs on through the cases
        // and is compared with this starting value.
        const int before = server.hits(AdTestServer::kAdIds);
        LogCapture log;
        AdHarbor& ah = makeController();
        ah.Initialize();
        // Waits for the log as well as the hit, because the server counts a request before the
        // controller has seen the reply.
        ASSERT_TRUE(runUntil([&] { return server.hits(AdTestServer::kAdIds) == before + 1 && log.contains(c.logged); }));
        run(1.0);
        EXPECT_FALSE(ah.IsInitialized);
        EXPECT_EQ(med().initCalls(), 0);
        EXPECT_TRUE(log.contains("Mediation key is empty. Aborting initialization to fetch ids first !"));
        // The adapters and the cross-promotion are created even though mediation never got a key.
        EXPECT_TRUE(ah._AdMob && ah._GameAnalytics && ah._PelworthAds);
    }
}

TEST_F(AdHarborFetchTest, AServerThatKeepsSendingNoKeyIsAskedAgainOnlyAfterAPause) {
    // Both documents are readable but hold no rows, so the controller is left without a key and
    // has reason to ask again.
    server.answer(AdTestServer::kAdIds, "{\"Data\":[]}\n{\"Data\":[]}");
    AdHarbor& ah = makeController();
    ah.Initialize();
    ASSERT_TRUE(runUntil([&] { return server.hits(AdTestServer::kAdIds) >= 1; }));
    // Asking again on each frame would push the count far past 1 within this time.
    run(1.5);
    EXPECT_EQ(server.hits(AdTestServer::kAdIds), 1);
    ASSERT_TRUE(runUntil([&] { return server.hits(AdTestServer::kAdIds) >= 2; }));
    EXPECT_FALSE(ah.IsInitialized);
}

TEST_F(AdHarborFetchTest, UnreachableServerIsLoggedAndTheGamePlaysOn) {
    // A port without a listener refuses the connection at once, so the failure comes without
    // waiting for a timeout.
    AHSettings::Instance().ServerBaseURL = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    LogCapture log;
    AdHarbor& ah = makeController();
    ah.Initialize();
    ASSERT_TRUE(runUntil([&] { return log.contains("Couldn't connect"); }));
    EXPECT_FALSE(ah.IsInitialized);
    EXPECT_FALSE(ah.ShowInterstitial(true));
}

} // namespace
} // namespace mediation::test

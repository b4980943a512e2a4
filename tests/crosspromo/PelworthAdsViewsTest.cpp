// The seven views on the real creatives: what each shows and reports, the icon's refresh on game
// time, the interstitials' countdowns on real time, videos of real length one after another, and
// clicks through to the store page and on to analytics.

#include <gtest/gtest.h>

#include "CrossPromoFixture.h"
#include "crosspromo/PelworthAdsBanner.h"
#include "crosspromo/PelworthAdsIcon.h"
#include "crosspromo/PelworthAdsInterstitial.h"
#include "crosspromo/PelworthAdsInterstitialVideo.h"
#include "crosspromo/PelworthAdsNative.h"
#include "crosspromo/PelworthAdsNativeVideo.h"
#include "crosspromo/PelworthAdsVideo.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/native/NativeServices.h"
#include "engine/time/Time.h"
#include "framework/core/PBSettings.h"
#include "framework/save/SaveData.h"
#include "mediation/AHSettings.h"
#include "mediation/AdHarbor.h"
#include "mediation/AdServices.h"

namespace crosspromo::test {
namespace {

// Null when the scene has no such view, which the destroy checks rely on. The pointer is not owned
// and goes stale once the view is destroyed.
template <class V> V* live() { return engine::SceneManager::get().findObjectOfType<V>(true); }

// A missing label reads as a text no title has, so the name comparison fails with a message
// instead of following an empty handle.
std::string textOf(engine::Handle<engine::Text> t) { return t ? t->text() : "<none>"; }

class PelworthAdsViewsTest : public CrossPromoFixture {
protected:
    // Requires a current title for the kind, as the optional is read without a check. The
    // reference points into adData and stays on that title even when the kind moves on to another.
    const AdData& current(AdTypes kind) { return ads_->adData[static_cast<std::size_t>(*ads_->CurrentTitle(kind))]; }
};

struct ShowCase {
    AdTypes kind;
    // The kind the host is told, which differs in one case: native videos are reported as NATIVE.
    AdTypes reported;
    // Shows that return nothing are wrapped to return true, so the loop can treat all kinds alike.
    std::function<bool(PelworthAds&)> show;
    std::function<std::string()> shownName; // the name label of the live view
};

TEST_F(PelworthAdsViewsTest, EachKindShowsItsTitleAndReportsTheDisplay) {
    ASSERT_TRUE(startAndWaitReady());
    const std::vector<ShowCase> cases = {
        {AdTypes::ICON, AdTypes::ICON,
         [](PelworthAds& a) {
             a.ShowIconAd();
             return true;
         },
         [] { return textOf(live<PelworthAdsIcon>()->Components.Name); }},
        {AdTypes::BANNER, AdTypes::BANNER,
         [](PelworthAds& a) {
             a.ShowBannerAd();
             return true;
         },
         [] { return textOf(live<PelworthAdsBanner>()->Components.Name); }},
        {AdTypes::INTERSTITIAL, AdTypes::INTERSTITIAL, [](PelworthAds& a) { return a.ShowInterstitialAd(); },
         [] { return textOf(live<PelworthAdsInterstitial>()->Components.Name); }},
        {AdTypes::INTERSTITIALVIDEO, AdTypes::INTERSTITIALVIDEO, [](PelworthAds& a) { return a.ShowInterstitialVideoAd(); },
         [] { return textOf(live<PelworthAdsInterstitialVideo>()->Components.Name); }},
        {AdTypes::VIDEO, AdTypes::VIDEO,
         [](PelworthAds& a) {
             a.ShowVideoAd();
             return true;
         },
         [] { return textOf(live<PelworthAdsVideo>()->AppName); }},
        {AdTypes::NATIVE, AdTypes::NATIVE, [](PelworthAds& a) { return a.ShowNativeAd(); },
         [] { return textOf(live<PelworthAdsNative>()->Components.Name); }},
        {AdTypes::NATIVEVIDEO, AdTypes::NATIVE, [](PelworthAds& a) { return a.ShowNativeVideoAd(); },
         [] { return textOf(live<PelworthAdsNativeVideo>()->Components.Name); }},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.kind)));
        // Taken before the show, because showing prepares the kind again and CurrentTitle may then
        // name a different title.
        const std::string name = current(c.kind).name;
        const std::size_t before = host_->displays.size();
        ASSERT_TRUE(c.show(*ads_));
        ASSERT_EQ(host_->displays.size(), before + 1);
        EXPECT_EQ(host_->displays.back(), std::make_pair(c.reported, name));
        EXPECT_EQ(c.shownName(), name);
        EXPECT_TRUE(runUntil([&] { return ready(*ads_, c.kind); })) << "the kind is prepared again after the show";
    }
    // Pictures decoded at their own size.
    ASSERT_TRUE(ads_->interstitialAdImage);
    EXPECT_EQ(ads_->interstitialAdImage->width, 640);
    EXPECT_EQ(ads_->icon->width, 256);

    ads_->DestroyAd(AdTypes::ICON);
    ads_->DestroyAd(AdTypes::VIDEO);
    // Destroyed views are removed while the engine runs on, so a few frames pass before the scene
    // is searched.
    run(0.1);
    EXPECT_EQ(live<PelworthAdsIcon>(), nullptr);
    EXPECT_EQ(live<PelworthAdsVideo>(), nullptr);
    EXPECT_FALSE(ads_->icon);
}

TEST_F(PelworthAdsViewsTest, SwitchedOffOrUnreadyKindsOnlyWarn) {
    // Three refusals are covered: two kinds switched off from the start, and below an interstitial
    // held back by the host's canShow. The empty display list at the end shows that none got
    // through.
    host_->enabled = {{AdTypes::BANNER, false}, {AdTypes::NATIVE, false}};
    ASSERT_TRUE(startAndWaitReady());
    engine::LogCapture log;
    ads_->ShowBannerAd();
    EXPECT_FALSE(ads_->ShowNativeAd());
    host_->canShow = false;
    EXPECT_FALSE(ads_->ShowInterstitialAd());
    EXPECT_TRUE(log.contains("Banner Ad either not enabled or not ready!"));
    EXPECT_TRUE(log.contains("Native Ad either not enabled or not ready!"));
    EXPECT_TRUE(log.contains("Cannot show interstitial before 30 seconds !"));
    EXPECT_TRUE(host_->displays.empty());
}

TEST_F(PelworthAdsViewsTest, TheIconRefreshesOnGameTimeAndStandsStillWhilePaused) {
    ASSERT_TRUE(startAndWaitReady());
    ads_->ShowIconAd();
    ASSERT_EQ(host_->displaysOf(AdTypes::ICON), 1);
    // Forty seconds pass here, more than three refresh periods, so a refresh on real time would be
    // noticed.
    engine::Time::setTimeScale(0);
    run(40);
    EXPECT_EQ(host_->displaysOf(AdTypes::ICON), 1) << "a zero time scale holds the refresh";
    engine::Time::setTimeScale(1);
    // Brackets a period of 12 seconds: at 11.5 the first display still stands alone, at 12.5 the
    // second is in, and at 24.5 the third. The paused seconds do not count.
    run(11.5);
    EXPECT_EQ(host_->displaysOf(AdTypes::ICON), 1);
    run(1);
    EXPECT_EQ(host_->displaysOf(AdTypes::ICON), 2);
    run(12);
    EXPECT_EQ(host_->displaysOf(AdTypes::ICON), 3);
}

TEST_F(PelworthAdsViewsTest, TheInterstitialCanBeClosedAfterFiveRealSeconds) {
    ASSERT_TRUE(startAndWaitReady());
    // At this scale the five seconds below are only 0.05 seconds of game time, so a countdown on
    // game time would not finish here.
    engine::Time::setTimeScale(0.01f); // paused game: the countdown runs on real time
    ASSERT_TRUE(ads_->ShowInterstitialAd());
    PelworthAdsInterstitial* view = live<PelworthAdsInterstitial>();
    ASSERT_NE(view, nullptr);
    std::vector<float> fills;
    // Close is tried at 0, 1, 2, 3 and 4 seconds and refused each time, and the fill is read after
    // each further second: 0.2, 0.4, 0.6, 0.8, 1.0.
    for (int tick = 1; tick <= 5; ++tick) {
        EXPECT_FALSE(view->PressClose()) << "closed before tick " << tick;
        run(1.0);
        fills.push_back(view->Components.CloseFill->fillAmount());
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(fills[i], 0.2f * (i + 1), 1e-5);
    EXPECT_TRUE(view->PressClose());
    EXPECT_EQ(host_->timerResets, 1);
    run(0.1);
    EXPECT_EQ(live<PelworthAdsInterstitial>(), nullptr);
}

TEST_F(PelworthAdsViewsTest, TheInterstitialVideoCountsDownItsRealLength) {
    ASSERT_TRUE(startAndWaitReady());
    ASSERT_TRUE(ads_->ShowInterstitialVideoAd());
    PelworthAdsInterstitialVideo* view = live<PelworthAdsInterstitialVideo>();
    ASSERT_NE(view, nullptr);
    // Length, loader and sound are checked only after adStarted, since the player has to open the
    // file first.
    ASSERT_TRUE(runUntil([&] { return view->adStarted; }));
    EXPECT_NEAR(view->videoMaxTimer, 6.0, 0.05) << "the length read from the file";
    EXPECT_FALSE(view->LoaderPanel->activeSelf());
    engine::AudioSource* sound = view->player->audioOutput().get();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->clip());
    EXPECT_NEAR(sound->clip()->length(), 6.0, 0.1) << "the video's own sound track";
    EXPECT_TRUE(sound->isPlaying());
    // Timeline for the 6 second file: after 1 second the label reads 6 - 1 = 5 and close is
    // hidden; after 5 close is there with about a second left; after 6.5 the video is over and
    // replay appears.
    run(1.0);
    EXPECT_EQ(textOf(view->VideoTimer), "5");
    EXPECT_FALSE(view->Components.CloseBtn->gameObject().activeSelf());
    run(4.0);
    EXPECT_TRUE(view->Components.CloseBtn->gameObject().activeSelf()) << "close shown while the video still plays";
    EXPECT_FALSE(view->ReplayButton->activeSelf());
    run(1.5);
    EXPECT_TRUE(view->ReplayButton->activeSelf()) << "the still image and replay follow the end";
    EXPECT_EQ(view->Components.AdImage->texture(), ads_->interstitialAdImage);
    // The decoder drew real frames into the player's texture.
    auto target = view->player->targetTexture();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->rgba.size(), static_cast<std::size_t>(target->width) * target->height * 4);
    view->ReplayVideo();
    EXPECT_FALSE(view->ReplayButton->activeSelf());
}

TEST_F(PelworthAdsViewsTest, AFinishedVideoStartsTheNextTitlesVideo) {
    // Gives 101 and 103 a copy of the video of 102, so that VideoAds holds three titles and there
    // is a next one to go to.
    addCreative(101, AdTypes::VIDEO, "101/video.mp4", "102/video.mp4");
    addCreative(103, AdTypes::VIDEO, "103/video.mp4", "102/video.mp4");
    // With video alone enabled, the host's displays hold nothing but videos and can be compared to
    // the list as they are.
    for (AdTypes k : kAllKinds) host_->enabled[k] = k == AdTypes::VIDEO;
    ASSERT_TRUE(startAndWaitReady());
    ASSERT_EQ(ads_->VideoAds.size(), 3u);
    std::vector<std::string> names;
    for (int32_t i : ads_->VideoAds) names.push_back(ads_->adData[static_cast<std::size_t>(i)].name);
    ads_->ShowVideoAd();
    PelworthAdsVideo* view = live<PelworthAdsVideo>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return view->player->isPlaying(); }));
    EXPECT_NEAR(view->player->length(), 4.0, 0.05);
    // Each video lasts 4 seconds and each run 4.3, so two runs end two videos and bring the third
    // title on. Anything shown after that is cut off before comparing.
    run(4.3);
    run(4.3);
    std::vector<std::string> shown;
    for (const auto& d : host_->displays) shown.push_back(d.second);
    ASSERT_GE(shown.size(), 3u);
    shown.resize(3);
    EXPECT_EQ(shown, names) << "one title after the other, in list order";
    EXPECT_EQ(live<PelworthAdsVideo>(), view) << "the one video view is rebuilt in place";
}

TEST_F(PelworthAdsViewsTest, AVideoAskedForTooEarlyShowsOnceReadyUnlessTheSceneChanges) {
    for (AdTypes k : kAllKinds) host_->enabled[k] = k == AdTypes::VIDEO;
    startServer();
    PelworthAds& ads = makeAds();
    ads.Initialize();
    ASSERT_TRUE(runUntil([&] { return ads.isInitialized; }));
    // The wait above ends at initialization, not at readiness, and the flag is cleared in case the
    // file was already there. That puts ShowVideoAd reliably before the video is ready.
    ads.isVideoAdReady = false;
    ads.ShowVideoAd();
    EXPECT_EQ(host_->displaysOf(AdTypes::VIDEO), 0);
    // The earlier show is remembered: once this request makes the video ready, it is displayed
    // without a second call to ShowVideoAd.
    ads.RequestVideoAd();
    ASSERT_TRUE(runUntil([&] { return host_->displaysOf(AdTypes::VIDEO) == 1; }));
}

TEST_F(PelworthAdsViewsTest, AClickOpensTheStorePageOnceAndIsReported) {
    ASSERT_TRUE(startAndWaitReady());
    const AdData& title = current(AdTypes::ICON);
    ads_->ShowIconAd();
    ads_->ShowIconAd(); // rebuilt in place: still one binding
    PelworthAdsIcon* icon = live<PelworthAdsIcon>();
    ASSERT_TRUE(icon->PressDownload());
    auto& platform = engine::NativeServices::headlessPlatform();
    EXPECT_EQ(platform.openedUrls(), (std::vector<std::string>{title.downloadLink}));
    ASSERT_EQ(host_->clicks.size(), 1u);
    EXPECT_EQ(host_->clicks[0], std::make_pair(AdTypes::ICON, title.name));

    const AdData& native = current(AdTypes::NATIVEVIDEO);
    ASSERT_TRUE(ads_->ShowNativeVideoAd());
    ASSERT_TRUE(live<PelworthAdsNativeVideo>()->PressDownload());
    // Clicks on a native video are counted under NATIVE, matching how its display is reported.
    EXPECT_EQ(host_->clicks.back(), std::make_pair(AdTypes::NATIVE, native.name));
    EXPECT_EQ(platform.openedUrls().back(), native.downloadLink);
}

TEST_F(PelworthAdsViewsTest, OnlyWebStoreAddressesOpen) {
    ASSERT_TRUE(startAndWaitReady());
    AdData& title = ads_->adData[static_cast<std::size_t>(*ads_->CurrentTitle(AdTypes::ICON))];
    const struct {
        const char* link;
        bool opens;
    } cases[] = {{"https://pelworth.example/games/x", true},
                 {"http://pelworth.example/x", true},
                 {"javascript:alert(1)", false},
                 {"file:///etc/passwd", false},
                 {"intent://x#Intent;end", false},
                 {"https://pelworth.example/x y", false},
                 {"", false}};
    auto& platform = engine::NativeServices::headlessPlatform();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        title.downloadLink = c.link;
        const std::size_t opened = platform.openedUrls().size(), clicks = host_->clicks.size();
        ads_->ShowIconAd();
        // PressDownload returns true for refused links as well, so the outcome is read from the
        // opened addresses and the clicks. A refused link counts as no click either.
        ASSERT_TRUE(live<PelworthAdsIcon>()->PressDownload());
        EXPECT_EQ(platform.openedUrls().size(), opened + (c.opens ? 1 : 0));
        EXPECT_EQ(host_->clicks.size(), clicks + (c.opens ? 1 : 0));
    }
}

TEST_F(PelworthAdsViewsTest, DisplaysAndClicksReachAnalyticsThroughTheMediationController) {
    startServer();
    SaveData::CreateInstance();
    AHSettings::ResetInstance();
    // The mediation controller takes the place of the fixture's host here, so the icon is switched
    // on in the settings instead of in host_.
    AHSettings::Instance().enableIconAd = true;
    AHSettings::Instance().ServerBaseURL = PBSettings::GetServerBaseURL();
    engine_.setService(std::make_unique<AdServices>());
    engine::LogCapture log;
    object_ = engine::GameObject::create("AdHarbor");
    AdHarbor& harbor = object_->addComponent<AdHarbor>();
    harbor.StartAnalytics();
    harbor.StartCrosspromo();
    // The component comes from AdHarbor; storing its handle in the fixture lets current() work on
    // it.
    ads_ = harbor._PelworthAds;
    ASSERT_TRUE(ads_);
    // Both conditions are needed: the first says the start came through, the second that the icon
    // itself can be shown.
    ASSERT_TRUE(runUntil([&] { return harbor.IsCrosspromoInitialized && ads_->isIconAdReady; }));
    const AdData& title = current(AdTypes::ICON);
    harbor.ShowCrosspromoIcon();
    ASSERT_TRUE(live<PelworthAdsIcon>()->PressDownload());
    EXPECT_TRUE(log.contains("GameAnalytics: PelworthAds [ICON] : Displayed -> Application Name : " + title.name));
    EXPECT_TRUE(log.contains("GameAnalytics: PelworthAds [ICON] : Clicked -> Application Name : " + title.name));
    EXPECT_EQ(engine::NativeServices::headlessPlatform().openedUrls(), (std::vector<std::string>{title.downloadLink}));
    // The harbor goes first, while the save data and settings it was started with still exist, and
    // then both singletons are cleared so later tests start without them.
    engine::GameObject::destroyImmediate(object_);
    SaveData::Instance.reset();
    AHSettings::ResetInstance();
}

} // namespace
} // namespace crosspromo::test

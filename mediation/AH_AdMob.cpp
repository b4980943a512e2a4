/*
 * Loads, shows and reloads AdMob ads in five formats. Initialize() copies the unit ids and starts
 * the SDK, whose completion requests the app-open and MREC ads; the other formats load when asked
 * for. A held ad is a numeric handle in which 0 means none, and load answers arrive through
 * callbacks. Callbacks that need the component capture a Handle instead of a raw pointer, so one
 * that fires after the component is gone finds null and leaves it alone. Closing a full-screen ad
 * requests the next one, and returning to the foreground brings up the app-open ad.
 */
#include "mediation/AH_AdMob.h"

#include <chrono>
#include <sstream>

#include "engine/core/Engine.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AHSettings.h"
#include "mediation/AdHarbor.h"
#include "mediation/AdServices.h"

namespace {

void log(const std::string& text) { SharedUtils::ShowMessage_AH(text); }

std::function<void(const std::string&, int64_t)> paidLine(std::string prefix) {
    return [prefix](const std::string& currency, int64_t value) {
        log(prefix + " (currency: " + currency + ", value: " + std::to_string(value));
    };
}

bool adsAllowed() { return AHSettings::IsAdvertisementsEnabled() && !AHSettings::IsAdsRemoved(); }

} // namespace

AdMobSdk& AH_AdMob::sdk() { return AdServices::current().admob(); }

double AH_AdMob::now() {
    // A set Now replaces the clock, which lets ad expiry be driven without waiting. Otherwise the
    // value is wall-clock seconds since the system clock's epoch, fractions included.
    if (Now) return Now();
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

void AH_AdMob::Initialize() {
    if (initialized_) return;
    // Set before the SDK is touched, so a repeated or nested call cannot start a second
    // initialization or subscribe twice.
    initialized_ = true;
    AdMobSdk& s = sdk();
    s.setiOSAppPauseOnBackground(true);
    s.raiseAdEventsOnMainThread(true);
    // The unit ids must be in place before s.initialize, because OnInitComplete requests ads with
    // them. Without a record for the platform, adUnits keeps its present values.
    if (std::optional<AdMobAdUnits> units = AHSettings::GetAdmobAdUnits()) adUnits = *units;
    if (AHSettings::GetTestMode()) {
        const AHSettings& settings = AHSettings::Instance();
        const AdMobAdUnits* test = nullptr;
        if (settings.Platform == Platforms::Google) test = &settings.TestAdUnits_Google;
        else if (settings.Platform == Platforms::Apple) test = &settings.TestAdUnits_Apple;
        if (test) {
            // Test mode swaps these two ids alone; the banner, interstitial and rewarded ids stay
            // as copied above. On Amazon and UDP test is null and nothing is swapped.
            adUnits.MrecId = test->MrecId;
            adUnits.AppOpenId = test->AppOpenId;
        }
    }
    s.setTagForChildDirectedTreatment(-1);
    engine::Handle<AH_AdMob> self = handleAs<AH_AdMob>();
    s.initialize([self] {
        if (AH_AdMob* a = self.get()) a->OnInitComplete();
    });
    appStateSubscription_ = s.onAppStateChanged.subscribe([self](AdMobAppState state) {
        if (AH_AdMob* a = self.get()) a->OnAppStateChanged(state);
    });
}

void AH_AdMob::onDestroy() {
    // The engine or the service may already be gone at shutdown, so both are looked up with a
    // check instead of through sdk(). A zero subscription means there is nothing to undo.
    if (!appStateSubscription_ || !engine::Engine::exists()) return;
    if (AdServices* ads = engine::Engine::get().findService<AdServices>())
        ads->admob().onAppStateChanged.unsubscribe(appStateSubscription_);
}

void AH_AdMob::OnInitComplete() {
    log("AdMob: Initialization complete.");
    OnInitialized.raise();
    RequestAppOpenAd();
    RequestMRECBanner();
}

AdMobRequest AH_AdMob::CreateAdRequest() const {
    AdHarbor* controller = AdHarbor::Instance();
    // A missing controller counts as no consent. The npa extra set to 1 asks AdMob for
    // non-personalized ads.
    bool consent = controller && controller->ConsentGiven;
    AdMobRequest request;
    request.extras["npa"] = consent ? "0" : "1";
    return request;
}

AdMobPosition AH_AdMob::BannerPosition() const {
    // Only 2 means the bottom; every other setting gives the top.
    return AHSettings::GetBannerPosition() == 2 ? AdMobPosition::Bottom : AdMobPosition::Top;
}

// ---- banner ----

void AH_AdMob::RequestBanner() {
    if (!adsAllowed() || adUnits.BannerId.empty()) return;
    // The old view is destroyed first because its handle would be lost once bannerView is
    // overwritten below.
    if (bannerView) sdk().destroy(bannerView);
    log("AdMob: Requesting Banner Ad");
    AdMobAdEvents events;
    events.opened = [] { log("AdMob: Banner ad opening."); };
    events.closed = [] { log("AdMob: Banner ad closed."); };
    events.paid = paidLine("AdMob: Banner ad received a paid event.");
    isBannerAdShowing = true;
    bannerView = sdk().load(AdMobFormat::Banner, adUnits.BannerId, BannerPosition(), CreateAdRequest(), events,
                            [](const AdMobLoadResult& r) {
                                if (r.ad) {
                                    log("AdMob: Banner ad loaded.");
                                    OnBannerLoadSuccessful.raise();
                                } else {
                                    log("AdMob: Banner ad failed to load with error: " + r.error);
                                    OnBannerLoadFailed.raise();
                                }
                            });
}

void AH_AdMob::HideBanner() {
    if (!bannerView) return;
    isBannerAdShowing = false;
    // The view is destroyed, not merely hidden, so showing a banner again takes a new
    // RequestBanner.
    sdk().destroy(bannerView);
    bannerView = 0;
}

// ---- MREC ----

void AH_AdMob::RequestMRECBanner() {
    if (!adsAllowed()) return;
    if (adUnits.MrecId.empty()) return; // no AdMob units on this platform
    if (mrecBannerView) sdk().destroy(mrecBannerView);
    log("AdMob: Requesting MREC Banner Ad");
    AdMobAdEvents events;
    events.opened = [] { log("AdMob: MREC Banner ad opening."); };
    events.closed = [] { log("AdMob: MREC Banner ad closed."); };
    events.paid = paidLine("AdMob: MREC Banner ad received a paid event.");
    engine::Handle<AH_AdMob> self = handleAs<AH_AdMob>();
    // The position setting is cast straight to AdMobPosition here, so its number must match that
    // enumeration; BannerPosition() translates its setting instead.
    mrecBannerView = sdk().load(AdMobFormat::Mrec, adUnits.MrecId,
                                static_cast<AdMobPosition>(AHSettings::GetMRECBannerPosition()), CreateAdRequest(), events,
                                [self](const AdMobLoadResult& r) {
                                    // The answer's own r.ad is used below because it does not
                                    // depend on load having returned and mrecBannerView being
                                    // assigned.
                                    if (r.ad) {
                                        log("AdMob: MREC Banner ad loaded.");
                                        // Kept hidden until the controller shows it.
                                        if (AH_AdMob* a = self.get()) a->sdk().hide(r.ad);
                                        OnBannerLoadSuccessful.raise();
                                    } else {
                                        log("AdMob: MREC Banner ad failed to load with error: " + r.error);
                                        OnBannerLoadFailed.raise();
                                    }
                                });
}

bool AH_AdMob::IsMRECAvailable() {
    // Tests the handle assigned from load, so true means a view exists, not that its ad has
    // arrived. When there is none, this call starts a request and still answers false.
    if (mrecBannerView) return true;
    RequestMRECBanner();
    return false;
}

void AH_AdMob::ShowMRECBanner() {
    if (mrecBannerView) sdk().show(mrecBannerView);
}

void AH_AdMob::HideMRECBanner() {
    if (mrecBannerView) sdk().hide(mrecBannerView);
}

void AH_AdMob::DestroyMRECBanner() {
    if (!mrecBannerView) return;
    sdk().destroy(mrecBannerView);
    // Cleared before the new request: RequestMRECBanner would otherwise destroy the same view
    // again, or return early and leave a dead handle behind.
    mrecBannerView = 0;
    RequestMRECBanner();
}

// ---- interstitial ----

void AH_AdMob::RequestInterstitial() {
    // The current ad is destroyed even if it was not shown yet, so a call here makes the format
    // unavailable until the new load answers.
    if (interstitialAd) {
        sdk().destroy(interstitialAd);
        interstitialAd = 0;
    }
    if (adUnits.InterstitialId.empty()) return;
    engine::Handle<AH_AdMob> self = handleAs<AH_AdMob>();
    AdMobAdEvents events;
    events.opened = [] { log("AdMob: Interstitial ad opening."); };
    events.closed = [self] {
        log("AdMob: Interstitial ad closed.");
        // The controller hears of the close before the next load begins, and even when this
        // component is already gone.
        if (AdHarbor* c = AdHarbor::Instance()) c->OnInterstitialAdClosedEvent();
        if (AH_AdMob* a = self.get()) a->RequestInterstitial();
    };
    events.impression = [] { log("AdMob: Interstitial ad recorded an impression."); };
    events.clicked = [] { log("AdMob: Interstitial ad recorded a click."); };
    events.failedToShow = [self](const std::string& e) {
        log("AdMob: Interstitial ad failed to show with error: " + e);
        if (AH_AdMob* a = self.get()) a->RequestInterstitial();
    };
    events.paid = paidLine("AdMob: Interstitial ad received a paid event.");
    sdk().load(AdMobFormat::Interstitial, adUnits.InterstitialId, AdMobPosition::Center, CreateAdRequest(), events,
               [self](const AdMobLoadResult& r) {
                   if (!r.error.empty()) log("AdMob: Interstitial ad failed to load with error: " + r.error);
                   else if (!r.ad) log("AdMob: Interstitial ad failed to load.");
                   else {
                       log("AdMob: Interstitial ad loaded.");
                       if (AH_AdMob* a = self.get()) a->interstitialAd = r.ad;
                   }
               });
}

bool AH_AdMob::IsInterstitialAvailable() {
    if (interstitialAd && sdk().canShowAd(interstitialAd)) {
        log("AdMob: Interstitial ad is available.");
        return true;
    }
    log("AdMob: Interstitial ad is not available.");
    RequestInterstitial();
    return false;
}

void AH_AdMob::ShowInterstitial() {
    if (IsInterstitialAvailable()) {
        // The field keeps the ad while it is on screen; the closed or failedToShow handler then
        // destroys it through RequestInterstitial.
        sdk().show(interstitialAd);
        return;
    }
    RequestInterstitial();
    log("AdMob: Interstitial ad is not ready yet.");
}

// ---- rewarded ----

void AH_AdMob::RequestRewardedVideo() {
    log("AdMob: Requesting Rewarded ad.");
    // Unlike the interstitial request, this keeps the ad already held, which stays in place until
    // a new one has loaded.
    if (adUnits.RewardedVideoId.empty()) return;
    engine::Handle<AH_AdMob> self = handleAs<AH_AdMob>();
    AdMobAdEvents events;
    events.opened = [] { log("AdMob: Rewarded ad opening."); };
    events.closed = [self] {
        log("AdMob: Rewarded ad closed.");
        if (AH_AdMob* a = self.get()) a->RequestRewardedVideo();
    };
    events.impression = [] { log("AdMob: Rewarded ad recorded an impression."); };
    events.clicked = [] { log("AdMob: Rewarded ad recorded a click."); };
    events.failedToShow = [](const std::string& e) { log("AdMob: Rewarded ad failed to show with error: " + e); };
    events.paid = paidLine("AdMob: Rewarded ad received a paid event.");
    sdk().load(AdMobFormat::Rewarded, adUnits.RewardedVideoId, AdMobPosition::Center, CreateAdRequest(), events,
               [self](const AdMobLoadResult& r) {
                   if (!r.error.empty()) log("AdMob: Rewarded ad failed to load with error: " + r.error);
                   else if (!r.ad) log("AdMob: Rewarded ad failed to load.");
                   else {
                       log("AdMob: Rewarded ad loaded.");
                       AH_AdMob* a = self.get();
                       if (!a) return;
                       // The reward and the close each request an ad, so a second answer can find
                       // one already stored; the older is destroyed so that its handle is not
                       // lost.
                       if (a->rewardedAd) a->sdk().destroy(a->rewardedAd);
                       a->rewardedAd = r.ad;
                       if (AdHarbor* c = AdHarbor::Instance()) c->RewardedVideoLoadedEvent();
                   }
               });
}

bool AH_AdMob::IsRewardedVideoAvailable() {
    if (rewardedAd && sdk().canShowAd(rewardedAd)) {
        log("AdMob: Rewarded ad is available.");
        return true;
    }
    log("AdMob: Rewarded ad is not available.");
    RequestRewardedVideo();
    return false;
}

void AH_AdMob::ShowRewardedVideo() {
    if (!IsRewardedVideoAvailable()) {
        RequestRewardedVideo();
        log("AdMob: Rewarded ad is not ready yet.");
        return;
    }
    engine::Handle<AH_AdMob> self = handleAs<AH_AdMob>();
    // The handle moves to a local because the field has to be cleared before show: a load that
    // answers during playback would otherwise destroy the ad on screen.
    uint64_t shown = rewardedAd;
    rewardedAd = 0; // used up once shown: one reward per show
    sdk().show(shown, [self](const AdMobReward& reward) {
        std::ostringstream amount;
        amount << reward.amount;
        log("AdMob: Rewarded ad granted a reward: " + amount.str());
        if (AH_AdMob* a = self.get()) a->RequestRewardedVideo();
        if (AdHarbor* c = AdHarbor::Instance()) c->RewardedVideoEvent();
    });
}

// ---- app open ----

void AH_AdMob::RequestAppOpenAd() {
    if (!adsAllowed()) return;
    if (appOpenAd) {
        sdk().destroy(appOpenAd);
        appOpenAd = 0;
    }
    if (adUnits.AppOpenId.empty()) return;
    log("AdMob: Requesting App Open ad.");
    engine::Handle<AH_AdMob> self = handleAs<AH_AdMob>();
    AdMobAdEvents events;
    events.opened = [] { log("AdMob: App open ad opened."); };
    events.closed = [self] {
        log("AdMob: App open ad closed.");
        if (AH_AdMob* a = self.get()) a->RequestAppOpenAd();
    };
    events.impression = [] { log("AdMob: App open ad recorded an impression."); };
    events.clicked = [] { log("AdMob: App open ad recorded a click."); };
    events.failedToShow = [](const std::string& e) { log("AdMob: App open ad failed to show with error: " + e); };
    events.paid = paidLine("AdMob: App open ad received a paid event.");
    sdk().load(AdMobFormat::AppOpen, adUnits.AppOpenId, AdMobPosition::Center, CreateAdRequest(), events,
               [self](const AdMobLoadResult& r) {
                   if (!r.error.empty()) {
                       log("AdMob: App open ad failed to load with error: " + r.error);
                       return;
                   }
                   if (!r.ad) {
                       log("AdMob: App open ad failed to load.");
                       return;
                   }
                   log("AdMob: App Open ad loaded with response : " + r.responseInfo);
                   AH_AdMob* a = self.get();
                   if (!a) return;
                   a->appOpenAd = r.ad;
                   // Expiry counts from the load, not from the request. If now() were 1000 and the
                   // timeout 60, the ad would count as available up to but not including 1060.
                   a->appOpenExpireTime = now() + APPOPEN_TIMEOUT;
                   // The first ad to load is shown straight away; later ones wait in appOpenAd for
                   // the next return to the foreground.
                   if (!a->openAdShownAtfirstStart) {
                       log("AdMob: Showing App Open ad at first open");
                       a->ShowAppOpenAd();
                       a->openAdShownAtfirstStart = true;
                   }
               });
}

bool AH_AdMob::IsAppOpenAdAvailable() { return appOpenAd && sdk().canShowAd(appOpenAd) && now() < appOpenExpireTime; }

void AH_AdMob::ShowAppOpenAd() {
    // Checked again here because ads may have been switched off between the load and this call.
    if (!adsAllowed()) return;
    // With no usable ad, an expired one included, this call only requests a new one. Once the
    // first-start showing is over, that ad is kept for a later foreground.
    if (IsAppOpenAdAvailable()) sdk().show(appOpenAd);
    else RequestAppOpenAd();
}

void AH_AdMob::OnAppStateChanged(AdMobAppState state) {
    log(std::string("AdMob: App State is ") + (state == AdMobAppState::Foreground ? "Foreground" : "Background"));
    if (state == AdMobAppState::Foreground) ShowAppOpenAd();
}

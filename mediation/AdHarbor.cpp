/*
 * Runs the game's ads from one component: consent, the mediation SDK, banners, interstitials,
 * rewarded videos, cross-promotion and analytics. Initialize adds the consent component;
 * StartMediation and LoadConsentView both lead to InitializeMediation, which needs an app key and
 * otherwise has FetchRoutine get one from the server and start again. After that the SDK's events
 * drive the state: load events set the flags that the Show methods test, opened and closed events
 * keep adOnScreen_, and a closed interstitial restarts the ad timer. That timer works through
 * canShowAd, which holds back unforced interstitials and cross-promotion interstitials alike.
 * CrossPromoHost gives the cross-promotion component its way back to this state.
 */
#include "mediation/AdHarbor.h"

#include <algorithm>
#include <sstream>

#include "crosspromo/PelworthAds.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/http/HttpRequest.h"
#include "engine/storage/Preferences.h"
#include "engine/time/Time.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "mediation/AHServerAnswers.h"
#include "mediation/AHSettings.h"
#include "mediation/AH_AdMob.h"
#include "mediation/AH_GameAnalytics.h"
#include "mediation/AH_PrivacyConsent.h"
#include "mediation/AdServices.h"

namespace {

// Cross-promotion's view of this controller: the kind switches, the ad timer, analytics.
class CrossPromoHost : public PelworthAdsHost {
public:
    // Holds a handle and not a pointer, so each callback looks the controller up again and does
    // nothing once it is gone.
    explicit CrossPromoHost(engine::Handle<AdHarbor> harbor) : harbor_(harbor) {}
    bool IsAdEnabled(AdTypes adType) override {
        switch (adType) {
        case AdTypes::ICON: return AHSettings::EnableIconAd();
        case AdTypes::BANNER: return AHSettings::EnableBannerAd();
        case AdTypes::INTERSTITIAL: return AHSettings::EnableInterstitialAd();
        case AdTypes::INTERSTITIALVIDEO: return AHSettings::EnableIntersitialVideoAd();
        case AdTypes::VIDEO: return AHSettings::EnableVideoAd();
        case AdTypes::NATIVE: return AHSettings::EnableNativeAd();
        case AdTypes::NATIVEVIDEO: return AHSettings::EnableNativeVideoAd();
        // A kind without a switch of its own counts as disabled.
        default: return false;
        }
    }
    // The address the controller's own requests go to.
    std::string ServerBaseURL() override {
        std::string url = AHSettings::Instance().ServerBaseURL;
        // Callers can append a path directly: a base ending in "api" comes back ending in "api/",
        // one that already ends in a slash is unchanged, and an empty base stays empty.
        if (!url.empty() && url.back() != '/') url += '/';
        return url;
    }
    bool CanShowAd() override { return AdHarbor::CanShowAd(); }
    void ResetAdTimer() override {
        if (AdHarbor* h = harbor_.get()) h->ResetAdTimer();
    }
    void CrossPromoAdDisplayed(AdTypes adType, const std::string& appName) override {
        if (AdHarbor* h = harbor_.get()) h->CrossPromoAdDisplayed(adType, appName);
    }
    void CrossPromoAdClicked(AdTypes adType, const std::string& appName) override {
        if (AdHarbor* h = harbor_.get()) h->CrossPromoAdClicked(adType, appName);
    }

private:
    engine::Handle<AdHarbor> harbor_;
};

// Stream output drops trailing zeros, so 30 seconds reads "30" in messages where std::to_string
// would give "30.000000".
std::string numberText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string adInfoText(const MediationAdInfo& info) {
    return "Network '(" + info.adNetwork + ")' eCPM '(" + info.encryptedCPM + ")' Country '(" + info.country + ")'";
}

// Both conditions must hold: advertisements switched on in the settings and ads not removed.
// Banner and interstitial requests test this, and so do the retries after a failed load; rewarded
// videos do not.
bool adsAllowed() { return AHSettings::IsAdvertisementsEnabled() && !AHSettings::IsAdsRemoved(); }

// Looks the SDK up through the current AdServices on each call, so no reference to it is kept
// between calls.
MediationSdk& sdk() { return AdServices::current().mediation(); }

} // namespace

void AdHarbor::awake() {
    if (!ClaimInstance()) return; // only one controller per process
    // Marks this object as the one that did the set-up, which is how onDestroy tells it from a
    // duplicate that returned above.
    claimed_ = true;
    // The hook passes on later changes of platform, logs and brand; the three calls after it copy
    // the values that are already set. Both are needed, or settings made on one side of this
    // moment would be missed.
    PBSettings::SetMediationSettingsHook({AHSettings::SetPlatform, AHSettings::SetLogs, AHSettings::SetBrand});
    // The framework may have handed its settings over before this controller existed.
    AHSettings::SetPlatform(PBSettings::GetPlatform());
    AHSettings::SetLogs(PBSettings::Instance().EnableLogs);
    AHSettings::SetBrand(PBSettings::GetBrand());
    // Must be set before the countdown starts, because AdTimerRoutine waits for the number of
    // seconds held here.
    adTimer = AHSettings::GetAdTimer();
    if (AHSettings::IsAdTimerEnabled()) {
        // With the timer enabled the first unforced interstitial also has to wait: with adTimer at
        // 30, none is shown in the first 30 seconds.
        canShowAd = false;
        adTimerRoutine_ = startRoutine(AdTimerRoutine());
    } else {
        canShowAd = true;
    }
}

void AdHarbor::onDestroy() {
    if (!claimed_) return; // a duplicate set nothing up
    // These two events are static and can outlive this component, while their callbacks capture
    // `this`. A subscription number of 0 means there is nothing to remove.
    if (deferredVideoSubscription_) PelworthAds::OnVideoAdReady.unsubscribe(deferredVideoSubscription_);
    if (crosspromoSubscription_) PelworthAds::OnAdsInitialized.unsubscribe(crosspromoSubscription_);
    // The SDK may already be gone when the engine shuts down.
    if (engine::Engine::exists()) {
        // findService can answer null, which sdk() has no check for, so the lookup is done by hand
        // here.
        if (AdServices* ads = engine::Engine::get().findService<AdServices>()) {
            MediationSdk& m = ads->mediation();
            // The subscriptions were made with `this` as owner, and unsubscribeAll removes them by
            // that owner. The loop takes the events that carry a MediationAdInfo, since its list
            // needs one common type; the events with other arguments follow one by one. A new
            // subscription in subscribeSdk needs its counterpart here.
            for (auto* e : {&m.onImpressionSuccess, &m.onBannerAdLoaded, &m.onInterstitialAdReady, &m.onInterstitialAdOpened,
                            &m.onInterstitialAdClosed, &m.onInterstitialAdClicked, &m.onRewardedVideoAdAvailable,
                            &m.onRewardedVideoAdOpened, &m.onRewardedVideoAdClosed})
                e->unsubscribeAll(this);
            m.onSdkInitializationCompleted.unsubscribeAll(this);
            m.onBannerAdLoadFailed.unsubscribeAll(this);
            m.onInterstitialAdLoadFailed.unsubscribeAll(this);
            m.onRewardedVideoAdRewarded.unsubscribeAll(this);
        }
    }
}

void AdHarbor::onApplicationPause(bool paused) {
    if (IsInitialized) sdk().onApplicationPause(paused);
    if (_AdMob) AdServices::current().applicationPaused(paused);
}

// ---- start-up and consent ----

void AdHarbor::Initialize() {
    // The component itself is the mark that start-up has begun, so a second call does nothing.
    if (gameObject().getComponent<AH_PrivacyConsent>()) return;
    AH_PrivacyConsent& privacy = gameObject().addComponent<AH_PrivacyConsent>();
    _Privacy = privacy.handleAs<AH_PrivacyConsent>();
    privacy.InitializePrivacy();
}

void AdHarbor::StartMediation() {
    SharedUtils::ShowMessage_AH("Initializing Mediation!");
    AHSettings::SetTestMode(SharedUtils::TestAds);
    AHSettings::SetLogs(SharedUtils::EnableLogs);
    InitializeMediation();
}

// Goes straight to InitializeMediation, without copying test mode and logs from SharedUtils as
// StartMediation does.
void AdHarbor::LoadConsentView() { InitializeMediation(); }

// Only a stored 1 counts as consent; a missing entry reads as 0 and so as no consent.
void AdHarbor::SetGDPRConsent() { ConsentGiven = engine::Preferences::getInt("ConsentGiven", 0) == 1; }

void AdHarbor::ShowConsentDialogue() {
    if (AH_PrivacyConsent* p = _Privacy.get()) p->ShowConsent();
}

void AdHarbor::HideConsentDialogue() {
    if (AH_PrivacyConsent* p = _Privacy.get()) p->HideConsent();
}

// Answers false until Initialize has added the consent component.
bool AdHarbor::IsConsentRequired() const {
    AH_PrivacyConsent* p = _Privacy.get();
    return p != nullptr && p->IsConsentRequired();
}

void AdHarbor::InitializeMediation() {
    engine::Time::setTimeScale(1);
    SetMediationKey();
    // Without a key the SDK part is skipped and a fetch begins, but the additional networks,
    // analytics and cross-promotion below still start. fetching_ keeps repeated calls from running
    // several fetches at once.
    if (MED_KEY.empty()) {
        IsInitialized = false;
        SharedUtils::ShowError_AH("Mediation key is empty. Aborting initialization to fetch ids first !");
        if (!fetching_) {
            fetching_ = true;
            startRoutine(FetchRoutine());
        }
    } else if (!sdkSubscribed_) {
        // This branch runs once per controller, guarded by sdkSubscribed_; running it again would
        // subscribe every handler twice. Consent must be read first, because the values sent to
        // the SDK below depend on it.
        SetGDPRConsent();
        SharedUtils::ShowMessage_AH("Initialization delegates subscribed.");
        MediationSdk& m = sdk();
        // Subscribed before init, so that the completion event cannot arrive unheard.
        sdkInitSubscription_ = m.onSdkInitializationCompleted.subscribe([this] { SDKInitializedEvent(); }, this);
        m.onImpressionSuccess.subscribe([this](const MediationAdInfo& i) { ImpressionSuccessEvent(i); }, this);
        m.setConsent(ConsentGiven);
        // The flag is the opposite of consent: ConsentGiven true sends "false", and no consent
        // sends "true".
        m.setMetaData("do_not_sell", ConsentGiven ? "false" : "true");
        const bool c = AHSettings::IsChildDirected();
        const char* yes = c ? "true" : "false";
        if (c) {
            m.setMetaData("is_deviceid_optout", yes);
            m.setMetaData("is_child_directed", yes);
        } else {
            m.setMetaData("is_child_directed", yes);
            m.setMetaData("is_deviceid_optout", yes);
        }
        // These networks each have their own key for the same child-directed answer, and all get
        // the same "true" or "false" text. Pangle, further down, is sent "1" or "0" instead.
        for (const char* key :
             {"AdColony_COPPA", "AdColony_APP_Child_Directed", "AppLovin_AgeRestrictedUser", "AdMob_TFCD", "AdMob_TFUA"})
            m.setMetaData(key, yes);
        m.setMetaData("AdMob_MaxContentRating", c ? "MAX_AD_CONTENT_RATING_G" : "MAX_AD_CONTENT_RATING_T");
        for (const char* key : {"Meta_Mixed_Audience", "Vungle_coppa", "Mintegral_COPPA"}) m.setMetaData(key, yes);
        m.setMetaData("Pangle_COPPA", c ? "1" : "0");
        m.setMetaData("UnityAds_coppa", yes);
        m.setMetaData("Facebook_IS_CacheFlag", "ALL");
        if (AHSettings::GetValidation()) m.validateIntegration();
        // Consent and metadata are all set before this call, so the SDK already has them when it
        // starts up.
        m.init(MED_KEY);
        subscribeSdk();
        sdkSubscribed_ = true;
    }
    // Reached on every call, with or without a key. Each of the three returns early if its
    // component already exists, so the second pass after a fetch adds nothing twice.
    StartAdditionalNetworks();
    StartAnalytics();
    StartCrosspromo();
}

// Every handler is tied to `this` as owner, which is what onDestroy uses to remove them. The init
// and impression events are subscribed separately in InitializeMediation.
void AdHarbor::subscribeSdk() {
    MediationSdk& m = sdk();
    m.onBannerAdLoaded.subscribe([this](const MediationAdInfo& i) { BannerAdLoadedEvent(i); }, this);
    m.onBannerAdLoadFailed.subscribe([this](const MediationError& e) { BannerAdLoadFailedEvent(e); }, this);
    m.onInterstitialAdReady.subscribe([this](const MediationAdInfo& i) { InterstitialAdReadyEvent(i); }, this);
    m.onInterstitialAdLoadFailed.subscribe([this](const MediationError& e) { InterstitialAdLoadFailedEvent(e); }, this);
    m.onInterstitialAdOpened.subscribe([this](const MediationAdInfo& i) { InterstitialAdOpenedEvent(i); }, this);
    m.onInterstitialAdClosed.subscribe([this](const MediationAdInfo& i) { InterstitialAdClosedEvent(i); }, this);
    m.onInterstitialAdClicked.subscribe([this](const MediationAdInfo& i) { InterstitialAdClickedEvent(i); }, this);
    m.onRewardedVideoAdAvailable.subscribe([this](const MediationAdInfo& i) { RewardedVideoAvailabileEvent(i); }, this);
    m.onRewardedVideoAdOpened.subscribe([this](const MediationAdInfo& i) { RewardedVideoAdOpenedEvent(i); }, this);
    m.onRewardedVideoAdRewarded.subscribe(
        [this](const MediationPlacement& p, const MediationAdInfo& i) { RewardedVideoAdRewardedEvent(p, i); }, this);
    m.onRewardedVideoAdClosed.subscribe([this](const MediationAdInfo& i) { RewardedVideoAdClosedEvent(i); }, this);
}

// Test mode picks the test key and also turns on the test suite metadata, which
// SDKInitializedEvent relies on when it launches the suite. Any platform other than Apple gets the
// Google key. The result may be empty, and InitializeMediation deals with that.
void AdHarbor::SetMediationKey() {
    AHSettings& s = AHSettings::Instance();
    if (s.TestMode) {
        MED_KEY = s.Platform == Platforms::Apple ? s.TestAppKey_Apple : s.TestAppKey_Google;
        sdk().setMetaData("is_test_suite", "enable");
    } else {
        MED_KEY = s.Platform == Platforms::Apple ? s.MEDKEY_Apple : s.MEDKEY_Google;
    }
}

void AdHarbor::StartAdditionalNetworks() {
    SharedUtils::ShowMessage_AH("Initializing Additional Networks !");
    if (gameObject().getComponent<AH_AdMob>()) return;
    AH_AdMob& admob = gameObject().addComponent<AH_AdMob>();
    // The handle is stored before Initialize, so that code running during that call can already
    // reach the component through it.
    _AdMob = admob.handleAs<AH_AdMob>();
    admob.Initialize();
}

void AdHarbor::StartAnalytics() {
    SharedUtils::ShowMessage_AH("Initializing Analytics !");
    if (gameObject().getComponent<AH_GameAnalytics>()) return;
    AH_GameAnalytics& analytics = gameObject().addComponent<AH_GameAnalytics>();
    _GameAnalytics = analytics.handleAs<AH_GameAnalytics>();
    analytics.InitializeAnalytics();
}

void AdHarbor::StartCrosspromo() {
    if (gameObject().getComponent<PelworthAds>()) return;
    SharedUtils::ShowMessage_AH("Initializing Crosspromo!");
    PelworthAds& ads = gameObject().addComponent<PelworthAds>();
    _PelworthAds = ads.handleAs<PelworthAds>();
    // The host and the subscription both come before Initialize: the component may ask for its
    // switches, or report that it is ready, while that call is still running.
    ads.SetHost(std::make_shared<CrossPromoHost>(handleAs<AdHarbor>()));
    crosspromoSubscription_ = PelworthAds::OnAdsInitialized.subscribe([this] { OnCrosspromoInitialized(); }, this);
    ads.Initialize();
}

void AdHarbor::OnCrosspromoInitialized() {
    PelworthAds::OnAdsInitialized.unsubscribe(crosspromoSubscription_);
    // Zero tells onDestroy that this subscription has already been removed.
    crosspromoSubscription_ = 0;
    IsCrosspromoInitialized = true;
}

engine::Routine AdHarbor::FetchRoutine() {
    // A server that keeps answering without a key is asked again only after a growing pause.
    if (fetchRetryDelay_ > 0) co_await engine::WaitRealSeconds{fetchRetryDelay_};
    // The pause grows with every fetch, whatever its outcome: the first starts at once and leaves
    // 2, the second waits 2 seconds and leaves 4, the third waits 4.
    fetchRetryDelay_ = nextRetryDelay(fetchRetryDelay_);
    SharedUtils::ShowMessage_AH("Fetching mediation data from server !");
    AHSettings& s = AHSettings::Instance();
    engine::HttpRequest request = engine::HttpRequest::post(s.ServerBaseURL + "ah/fetchServerAdIds.php",
                                                            {{"Signature", s.UserSignature},
                                                             {"ProjectId", std::to_string(SharedUtils::ProjectID)},
                                                             {"Platform", std::string(EnumName(s.Platform))}});
    request.setMaxBytes(AHServerAnswers::kMaxAnswerBytes).setTimeouts(10, 15);
    co_await engine::waitFor(request);
    // Must be cleared before StartMediation below. If the answer still holds no key,
    // InitializeMediation starts another fetch, and it would not do so while this flag is set.
    // After an error nothing here tries again; the next InitializeMediation call does.
    fetching_ = false;
    const std::string& body = request.text();
    if (!request.succeeded()) {
        SharedUtils::ShowError_AH(request.error());
    } else if (body.find("Failed") != std::string::npos || body.find("Invalid") != std::string::npos) {
        SharedUtils::ShowError_AH(body);
    } else if (body.find("No Data") != std::string::npos) {
        SharedUtils::ShowError_AH("Mediation data is not available on the server for this project!");
    } else {
        std::string why;
        std::optional<AHServerAnswers::ServerAdIds> answer = AHServerAnswers::ParseServerAdIds(body, why);
        if (!answer) {
            SharedUtils::ShowError_AH("Mediation data from server is unreadable: " + why);
            co_return;
        }
        AHSettings::SetMediationDataFromServer(answer->banners, answer->ids);
        // adTimer is a copy, so it is read again after the settings change. A countdown already
        // under way keeps its old length; the new one counts from the next reset.
        adTimer = AHSettings::GetAdTimer();
        SharedUtils::ShowMessage_AH("Mediation data fetched from server !");
        // Goes through the whole start again: SetMediationKey now finds the fetched key and the
        // SDK part can run.
        StartMediation();
    }
}

// ---- banners ----

void AdHarbor::RequestBanner() {
    if (!adsAllowed()) return;
    // Asking for a new banner gives up the loaded state until BannerAdLoadedEvent sets it again.
    isBannerLoaded = false;
    SharedUtils::ShowMessage_AH("Requesting Banner.");
    sdk().loadBanner(AHSettings::GetBannerSize(), AHSettings::GetBannerPosition());
}

void AdHarbor::ShowBanner() {
    if (adsAllowed() && isBannerLoaded) {
        SharedUtils::ShowMessage_AH("Showing Banner.");
        sdk().displayBanner();
    } else {
        // Only asks for a load. BannerAdLoadedEvent does not call displayBanner, so a caller that
        // wants to act on the load listens to OnBannerAdLoaded.
        RequestBanner();
    }
}

void AdHarbor::HideBanner(bool) {
    // isBannerLoaded is left as it is, so a later ShowBanner displays at once instead of
    // requesting a new banner.
    SharedUtils::ShowMessage_AH("Destroying Banner.");
    sdk().hideBanner();
}

bool AdHarbor::IsBannerAvailable() {
    // Taken before the request, so the answer describes the moment of the call. A false answer has
    // a side effect: it starts a load, so a later call may succeed.
    bool loaded = isBannerLoaded;
    if (!loaded) RequestBanner();
    return loaded;
}

// MREC banners come from the AdMob component and not from the mediation SDK, so they have their
// own availability check and isBannerLoaded plays no part.
void AdHarbor::ShowMRECBanner() {
    AH_AdMob* admob = _AdMob.get();
    if (!admob || !admob->IsMRECAvailable()) {
        SharedUtils::ShowMessage_AH("MREC Banner not yet available.");
        return;
    }
    SharedUtils::ShowMessage_AH("Showing MREC Banner.");
    admob->ShowMRECBanner();
}

void AdHarbor::HideMRECBanner() {
    SharedUtils::ShowMessage_AH("Hiding MREC Banner.");
    if (AH_AdMob* admob = _AdMob.get()) admob->HideMRECBanner();
}

// ---- interstitials ----

void AdHarbor::RequestInterstitial() {
    if (!adsAllowed()) return;
    SharedUtils::ShowMessage_AH("Requesting Interstitial.");
    sdk().loadInterstitial();
}

bool AdHarbor::IsInterstitialAvailable() {
    if (!isInterstitialLoaded) RequestInterstitial();
    return isInterstitialLoaded;
}

// Returns true when a show has been scheduled, not when the ad is visible. `forced` skips only the
// timer: with adTimer at 30, a call 10 seconds after the last close is refused, while a forced one
// goes on if ads are allowed and one is loaded. When nothing is loaded, both ways request an ad
// and return false.
bool AdHarbor::ShowInterstitial(bool forced) {
    if (forced) {
        if (!adsAllowed()) {
            SharedUtils::ShowMessage_AH("Interstitial ad not available at this time.");
            return false;
        }
        if (!isInterstitialLoaded) {
            RequestInterstitial();
            SharedUtils::ShowMessage_AH("Interstitial ad not available at this time.");
            return false;
        }
    } else {
        if (!canShowAd) {
            SharedUtils::ShowMessage_AH("Cannot show interstitial before " + numberText(adTimer) + " seconds !");
            return false;
        }
        if (!adsAllowed()) return false;
        if (!isInterstitialLoaded) {
            RequestInterstitial();
            return false;
        }
    }
    // showScheduled_ covers the delay before the SDK is called, and adOnScreen_ covers the time
    // from the opened event to the closed one. Without the first, two quick calls would both start
    // a DelayedShowRoutine.
    if (adOnScreen_ || showScheduled_) {
        SharedUtils::ShowMessage_AH("An ad is already on screen.");
        return false;
    }
    SharedUtils::ShowMessage_AH("Showing Interstitial.");
    showScheduled_ = true;
    startRoutine(DelayedShowRoutine());
    return true;
}

engine::Routine AdHarbor::DelayedShowRoutine() {
    co_await engine::WaitRealSeconds{AHSettings::GetAdDelay()};
    showScheduled_ = false;
    sdk().showInterstitial();
    // A loaded interstitial serves one show. The next load is requested by
    // InterstitialAdClosedEvent, or by a Show call that finds nothing loaded.
    isInterstitialLoaded = false;
}

// Answers false while there is no controller.
bool AdHarbor::CanShowAd() { return Instance() ? Instance()->canShowAd : false; }

engine::Routine AdHarbor::AdTimerRoutine() {
    co_await engine::WaitRealSeconds{adTimer};
    canShowAd = true;
}

void AdHarbor::ResetAdTimer() {
    // The old countdown has to stop first, or it would open the gate too early: with adTimer at 30
    // and a reset at second 20, it would allow ads at second 30 instead of 50.
    stopRoutine(adTimerRoutine_);
    if (AHSettings::IsAdTimerEnabled()) {
        canShowAd = false;
        adTimerRoutine_ = startRoutine(AdTimerRoutine());
    } else {
        canShowAd = true;
    }
}

// ---- rewarded videos ----

bool AdHarbor::IsRewardedVideoAvailable() const { return sdk().isRewardedVideoAvailable(); }

// Asks the SDK for availability at the moment of the call. Neither the ad timer nor adsAllowed()
// is tested, so a player who has removed ads can still watch a video for its reward.
void AdHarbor::ShowRewardedVideo() {
    if (!sdk().isRewardedVideoAvailable()) return;
    if (adOnScreen_ || showScheduled_) {
        SharedUtils::ShowMessage_AH("An ad is already on screen.");
        return;
    }
    SharedUtils::ShowMessage_AH("Showing RewardedVideo.");
    // Arms one payment for this show, before the SDK can send any event about it.
    // RewardedVideoAdRewardedEvent uses it up.
    rewardPending_ = true;
    sdk().showRewardedVideo();
}

void AdHarbor::OnInterstitialAdClosedEvent() { OnInterstitialAdClosed.raise(); }
void AdHarbor::RewardedVideoLoadedEvent() { OnRewardedVideoLoaded.raise(); }
void AdHarbor::RewardedVideoEvent() { OnRewardedVideoCompleted.raise(); }

// ---- SDK events ----

void AdHarbor::SDKInitializedEvent() {
    SharedUtils::ShowMessage_AH("SDK Initialized.");
    // Later completion events are ignored, so the first loads below are requested once.
    sdk().onSdkInitializationCompleted.unsubscribe(sdkInitSubscription_);
    IsInitialized = true;
    if (AHSettings::GetTestMode()) sdk().launchTestSuite();
    OnMediationInitialized.raise();
    RequestBanner();
    RequestInterstitial();
}

void AdHarbor::ImpressionSuccessEvent(const MediationAdInfo&) {}

void AdHarbor::BannerAdLoadedEvent(const MediationAdInfo& info) {
    SharedUtils::ShowMessage_AH("Banner Ad Loaded: " + adInfoText(info));
    // A success starts the pauses over, so the next failed load waits 2 seconds again.
    bannerRetryDelay_ = 0;
    isBannerLoaded = true;
    OnBannerAdLoaded.raise();
}

void AdHarbor::BannerAdLoadFailedEvent(const MediationError& error) {
    SharedUtils::ShowMessage_AH("Banner Failed to load: " + error.toText());
    // No second retry is started while bannerRetry_ is set, and none at all when ads are off or
    // removed.
    if (bannerRetry_ || !adsAllowed()) return;
    bannerRetryDelay_ = nextRetryDelay(bannerRetryDelay_);
    bannerRetry_ = startRoutine(RetryRoutine(true, bannerRetryDelay_));
}

void AdHarbor::InterstitialAdReadyEvent(const MediationAdInfo& info) {
    SharedUtils::ShowMessage_AH("Interstitial Ad Ready: " + adInfoText(info));
    interstitialRetryDelay_ = 0;
    isInterstitialLoaded = true;
}

void AdHarbor::InterstitialAdLoadFailedEvent(const MediationError& error) {
    SharedUtils::ShowMessage_AH("Interstitial Failed to load: " + error.toText());
    if (interstitialRetry_ || !adsAllowed()) return;
    interstitialRetryDelay_ = nextRetryDelay(interstitialRetryDelay_);
    interstitialRetry_ = startRoutine(RetryRoutine(false, interstitialRetryDelay_));
}

// Doubles from 2 seconds up to kMaxRetryDelay: 0 gives 2, then 4, then 8. Fetches, banners and
// interstitials each keep a delay of their own, so trouble with one does not slow the others.
float AdHarbor::nextRetryDelay(float previous) { return previous <= 0 ? 2.0f : std::min(kMaxRetryDelay, previous * 2); }

engine::Routine AdHarbor::RetryRoutine(bool banner, float delay) {
    co_await engine::WaitRealSeconds{delay};
    // Both requests test adsAllowed() again, so if ads are removed during the wait the retry ends
    // without a load.
    if (banner) RequestBanner();
    else RequestInterstitial();
}

void AdHarbor::InterstitialAdOpenedEvent(const MediationAdInfo& info) {
    adOnScreen_ = true;
    mediationAdEvent(GAAdAction::Show, GAAdType::Interstitial, info.adNetwork);
}

void AdHarbor::InterstitialAdClickedEvent(const MediationAdInfo& info) {
    mediationAdEvent(GAAdAction::Clicked, GAAdType::Interstitial, info.adNetwork);
}

// The state is settled before listeners hear of the close. The screen is free again, and the timer
// counts from the close and not from the opening, so with the timer enabled a listener that calls
// ShowInterstitial(false) right away is refused.
void AdHarbor::InterstitialAdClosedEvent(const MediationAdInfo&) {
    adOnScreen_ = false;
    ++ImpressionCount;
    ResetAdTimer();
    RequestInterstitial();
    OnInterstitialAdClosed.raise();
}

void AdHarbor::RewardedVideoAvailabileEvent(const MediationAdInfo& info) {
    SharedUtils::ShowMessage_AH("Rewarded Ad Ready: " + adInfoText(info));
    isRewardedVideoAvailable = true;
    RewardedVideoLoadedEvent();
}

void AdHarbor::RewardedVideoAdOpenedEvent(const MediationAdInfo& info) {
    adOnScreen_ = true;
    mediationAdEvent(GAAdAction::Show, GAAdType::RewardedVideo, info.adNetwork);
}

void AdHarbor::RewardedVideoAdRewardedEvent(const MediationPlacement& placement, const MediationAdInfo& info) {
    // Some networks report a reward twice or after the close; one show pays once.
    if (!rewardPending_) {
        SharedUtils::ShowWarning_AH("RewardedVideo reward ignored: already paid for this video.");
        return;
    }
    // Cleared before the listeners run, so a repeated report that arrives while they do pays
    // nothing.
    rewardPending_ = false;
    SharedUtils::ShowMessage_AH("RewardedVideo completed: " + placement.toText());
    mediationAdEvent(GAAdAction::RewardReceived, GAAdType::RewardedVideo, info.adNetwork);
    RewardedVideoEvent();
}

// rewardPending_ stays set, because the reward may still come after the close. The ad timer is not
// reset either, so a rewarded video does not push back the next interstitial.
void AdHarbor::RewardedVideoAdClosedEvent(const MediationAdInfo&) { adOnScreen_ = false; }

void AdHarbor::mediationAdEvent(GAAdAction action, GAAdType type, const std::string& network) {
    // Events that arrive before StartAnalytics are dropped, not kept for later.
    if (AH_GameAnalytics* analytics = _GameAnalytics.get()) analytics->MediationAdEvent(action, type, network);
}

// ---- cross-promotion ----

bool AdHarbor::IsCrossPromoInitialized() {
    // More than a query: if the component exists but has not reported ready, this calls its
    // Initialize again, and still answers false. A true answer also means _PelworthAds is not
    // null, which is why the callers below use it unchecked.
    PelworthAds* ads = _PelworthAds.get();
    if (ads && IsCrosspromoInitialized) return true;
    if (ads) ads->Initialize();
    return false;
}

void AdHarbor::ShowCrosspromoIcon() {
    if (IsCrossPromoInitialized()) _PelworthAds->ShowIconAd();
}

void AdHarbor::ShowCrosspromoBanner() {
    if (IsCrossPromoInitialized()) _PelworthAds->ShowBannerAd();
}

bool AdHarbor::ShowCrosspromoInterstitial() {
    if (!IsCrossPromoInitialized()) return false;
    // Uses the same gate as mediated interstitials, so closing one of those also holds this back.
    // The gate is tested before readiness.
    if (!canShowAd) {
        SharedUtils::ShowMessage_AH("Cannot show crosspromo interstitial before 30 seconds !");
        return false;
    }
    if (!_PelworthAds->isInterstitialAdReady) return false;
    _PelworthAds->ShowInterstitialAd();
    return true;
}

bool AdHarbor::ShowCrosspromoInterstitialVideo() {
    if (!IsCrossPromoInitialized()) return false;
    if (!canShowAd) {
        SharedUtils::ShowMessage_AH("Cannot show crosspromo interstitial before 30 seconds !");
        return false;
    }
    if (!_PelworthAds->isInterstitialVideoAdReady) return false;
    _PelworthAds->ShowInterstitialVideoAd();
    return true;
}

void AdHarbor::ShowCrosspromoVideo() {
    if (IsCrossPromoInitialized()) {
        _PelworthAds->ShowVideoAd();
        return;
    }
    // Remembers one wish at most: while a subscription is waiting, further calls add nothing, so
    // several early calls lead to one video. Without a component there is nothing to wait for.
    if (!_PelworthAds || deferredVideoSubscription_) return;
    engine::Handle<PelworthAds> ads = _PelworthAds;
    deferredVideoSubscription_ = PelworthAds::OnVideoAdReady.subscribe(
        [this, ads] {
            // Serves a single ready event. Setting the number to 0 lets a later early call
            // subscribe again and tells onDestroy that nothing is left to remove.
            PelworthAds::OnVideoAdReady.unsubscribe(deferredVideoSubscription_);
            deferredVideoSubscription_ = 0;
            if (PelworthAds* a = ads.get()) a->ShowVideoAd();
        },
        this);
}

void AdHarbor::ShowCrosspromoVideoWithPosition(float PosX, float PosY) {
    // If cross-promotion is not ready, this becomes the deferred show above, which takes no
    // position.
    if (IsCrossPromoInitialized()) _PelworthAds->ShowVideoWithPosition(PosX, PosY);
    else ShowCrosspromoVideo();
}

bool AdHarbor::ShowCrosspromoNativeAd() {
    // The order matters: the first test guarantees the pointer that the second one uses. Unlike
    // the interstitials, native ads do not wait for the ad timer.
    if (!IsCrossPromoInitialized() || !_PelworthAds->isNativeAdReady) return false;
    _PelworthAds->ShowNativeAd();
    return true;
}

bool AdHarbor::ShowCrosspromoNativeAdWithPosition(float PosX, float PosY) {
    if (!IsCrossPromoInitialized() || !_PelworthAds->isNativeAdReady) return false;
    _PelworthAds->ShowNativeAdWithPosition(PosX, PosY);
    return true;
}

bool AdHarbor::ShowCrosspromoNativeVideoAd() {
    if (!IsCrossPromoInitialized() || !_PelworthAds->isNativeVideoAdReady) return false;
    _PelworthAds->ShowNativeVideoAd();
    return true;
}

bool AdHarbor::ShowCrosspromoNativeVideoAdWithPosition(float PosX, float PosY) {
    if (!IsCrossPromoInitialized() || !_PelworthAds->isNativeVideoAdReady) return false;
    _PelworthAds->ShowNativeAdWithPosition(PosX, PosY);
    return true;
}

void AdHarbor::HideCrosspromoIcon() { DestroyCrossPromo(AdTypes::ICON); }
void AdHarbor::HideCrosspromoBanner() { DestroyCrossPromo(AdTypes::BANNER); }
void AdHarbor::HideCrosspromoVideo() { DestroyCrossPromo(AdTypes::VIDEO); }
void AdHarbor::HideCrosspromoNativeAd() { DestroyCrossPromo(AdTypes::NATIVE); }
void AdHarbor::HideCrosspromoNativeVideoAd() { DestroyCrossPromo(AdTypes::NATIVEVIDEO); }

void AdHarbor::DestroyCrossPromo(AdTypes adtype) {
    // Before cross-promotion is ready there is nothing to destroy, but the check still prompts
    // another Initialize.
    if (IsCrossPromoInitialized()) _PelworthAds->DestroyAd(adtype);
}

// ---- analytics ----

void AdHarbor::SceneLoadEvent(const std::string& LevelName) {
    // This and the forwarders below do nothing until StartAnalytics has set the handle.
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->SceneLoadEvent(LevelName);
}
void AdHarbor::SceneLoadEvent(const std::string& LevelName, int LevelIndex) {
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->SceneLoadEvent(LevelName, LevelIndex);
}
void AdHarbor::LevelStartEvent(int LevelIndex) {
    // Level numbers are passed on as plain decimal text, so level 7 is reported as "7" with no
    // padding.
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->LevelStartEvent(std::to_string(LevelIndex));
}
void AdHarbor::LevelWinEvent(int LevelIndex) {
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->LevelWinEvent(std::to_string(LevelIndex));
}
void AdHarbor::LevelFailedEvent(int LevelIndex) {
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->LevelFailedEvent(std::to_string(LevelIndex));
}
void AdHarbor::CrossPromoAdDisplayed(AdTypes adType, const std::string& ApplicationName) {
    // Reached through CrossPromoHost, which is how cross-promotion's displays and clicks get into
    // the same analytics as the mediated ads.
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->CrossPromoAdDisplayed(adType, ApplicationName);
}
void AdHarbor::CrossPromoAdClicked(AdTypes adType, const std::string& ApplicationName) {
    if (AH_GameAnalytics* a = _GameAnalytics.get()) a->CrossPromoAdClicked(adType, ApplicationName);
}

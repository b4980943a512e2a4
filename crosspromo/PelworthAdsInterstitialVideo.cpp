/*
 * Plays a video ad through three stages: CreateAd fills the view and starts preparing the video,
 * OnVideoLoaded plays it and starts the once-a-second timer, and OnVideoEnded swaps the picture
 * for a still and offers a replay. ReplayVideo puts the video texture back and re-enters the
 * playing stage. The subscription ids are shared state, with 0 meaning not subscribed, and the
 * code relies on that to keep at most one listener per event.
 */
#include "crosspromo/PelworthAdsInterstitialVideo.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace {

void show(engine::Handle<engine::GameObject> obj, bool on) {
    if (engine::GameObject* o = obj.get()) o->setActive(on);
}

} // namespace

void PelworthAdsInterstitialVideo::CreateAd(const std::string& name, const std::string& promo, const std::string& url,
                                            const std::string& video, PelworthAds& pelworthAds) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    appURL = url;
    appName = name;
    videoURL = video;
    // Remembers the texture the image shows for the video, because OnVideoEnded replaces it with
    // the still and ReplayVideo has to restore it.
    if (engine::RawImage* image = Components.AdImage.get()) InterstitialVideoTex = image->texture();
    show(LoaderPanel, true);
    show(ReplayButton, false);
    SetTexture(Components.Icon, pelworthAds.interstitialIcon);
    CloseTimer = -1;
    if (engine::VideoPlayer* p = player.get()) {
        p->setUrl(videoURL);
        // Drops listeners left from an earlier fill, then subscribes before prepare() so that the
        // completion event cannot be missed.
        StopListening();
        preparedSubscription_ = p->prepareCompleted.subscribe([this](engine::VideoPlayer& vp) { OnVideoLoaded(vp); }, this);
        p->prepare();
    }
    SetText(Components.Name, name);
    SetText(Components.PromoText, promo);
    // Hidden here and shown again by StartTimer once CloseTimer reaches kCloseSeconds.
    if (engine::Button* close = Components.CloseBtn.get()) close->gameObject().setActive(false);
    SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
    BindDownload();
    if (!closeBound_) {
        if (engine::Button* close = Components.CloseBtn.get()) {
            close->onClick.subscribe([this] { CloseInterstitial(); }, this);
            closeBound_ = true;
        }
    }
    ReportDisplay();
}

void PelworthAdsInterstitialVideo::OnVideoLoaded(engine::VideoPlayer& vp) {
    show(LoaderPanel, false);
    vp.play();
    show(ReplayButton, false);
    ListenForEnd();
    CloseTimer = 0;
    videoTimer = videoMaxTimer = vp.length();
    // The prepared event is needed once per fill; clearing the id as well keeps StopListening from
    // unsubscribing it a second time.
    if (preparedSubscription_) vp.prepareCompleted.unsubscribe(preparedSubscription_);
    preparedSubscription_ = 0;
    adStarted = true;
    // Ends a timer that is still running, since two loops would both advance CloseTimer and the
    // close button would appear early.
    stopRoutine(timer_);
    timer_ = startRoutine(StartTimer());
}

engine::Routine PelworthAdsInterstitialVideo::StartTimer() {
    while (true) {
        co_await engine::WaitRealSeconds{1};
        CloseTimer += 1;
        if (CloseTimer >= kCloseSeconds) {
            if (engine::Button* close = Components.CloseBtn.get()) {
                close->gameObject().setActive(true);
                close->setInteractable(true);
            }
        }
        engine::VideoPlayer* p = player.get();
        if (videoTimer > 0 && p) {
            // The remaining time follows the playback position, not the number of ticks, so a
            // stalled video also holds the countdown. With a length of 30 and a position of 12, 18
            // seconds remain, the fill is 0.6 and the text reads 18.
            videoTimer = videoMaxTimer - p->time();
            if (engine::Image* fill = Components.CloseFill.get())
                fill->setFillAmount(videoMaxTimer > 0 ? static_cast<float>(videoTimer / videoMaxTimer) : 0);
            SetText(VideoTimer, std::to_string(static_cast<long long>(std::llround(std::max(0.0, videoTimer)))));
        } else {
            // Reached on the tick after the remaining time ran out, or when the player is gone;
            // the routine ends here and a replay starts a new one.
            videoTimer = 0;
            adStarted = false;
            co_return;
        }
    }
}

void PelworthAdsInterstitialVideo::OnVideoEnded(engine::VideoPlayer& vp) {
    // Clearing the id lets ListenForEnd subscribe again on a replay, as it does nothing while an
    // id is set.
    if (endSubscription_) vp.loopPointReached.unsubscribe(endSubscription_);
    endSubscription_ = 0;
    if (engine::Text* t = VideoTimer.get()) t->gameObject().setActive(false);
    if (PelworthAds* ads = _pelworthAds.get()) {
        SetTexture(Components.AdBG, ads->interstitialAdImage);
        SetTexture(Components.AdImage, ads->interstitialAdImage);
    }
    show(ReplayButton, true);
}

void PelworthAdsInterstitialVideo::ReplayVideo() {
    engine::VideoPlayer* p = player.get();
    if (!p) return;
    p->play();
    // The count restarts, but a close button that is already visible stays so, because nothing
    // here hides it.
    CloseTimer = 0;
    videoTimer = videoMaxTimer = p->length();
    show(ReplayButton, false);
    if (engine::Text* t = VideoTimer.get()) t->gameObject().setActive(true);
    SetTexture(Components.AdBG, InterstitialVideoTex);
    SetTexture(Components.AdImage, InterstitialVideoTex);
    adStarted = true;
    stopRoutine(timer_);
    timer_ = startRoutine(StartTimer());
    ListenForEnd();
}

void PelworthAdsInterstitialVideo::CloseInterstitial() {
    // The host is told first, while this view still exists to reach it.
    Host().ResetAdTimer();
    if (engine::VideoPlayer* p = player.get()) {
        p->stop();
        if (auto target = p->targetTexture()) target->rgba = {}; // the frame memory goes at once
    }
    if (PelworthAds* ads = _pelworthAds.get()) ads->DestroyAd(AdTypes::INTERSTITIALVIDEO);
    else engine::GameObject::destroy(gameObject().handle());
}

bool PelworthAdsInterstitialVideo::PressClose() {
    engine::Button* close = Components.CloseBtn.get();
    return close && close->press();
}

void PelworthAdsInterstitialVideo::ListenForEnd() {
    engine::VideoPlayer* p = player.get();
    // Makes repeated calls harmless: a second subscription would overwrite the first id, which
    // could then no longer be removed.
    if (!p || endSubscription_) return;
    endSubscription_ = p->loopPointReached.subscribe([this](engine::VideoPlayer& vp) { OnVideoEnded(vp); }, this);
}

void PelworthAdsInterstitialVideo::StopListening() {
    engine::VideoPlayer* p = player.get();
    if (!p) return;
    if (preparedSubscription_) p->prepareCompleted.unsubscribe(preparedSubscription_);
    if (endSubscription_) p->loopPointReached.unsubscribe(endSubscription_);
    preparedSubscription_ = endSubscription_ = 0;
}

// The callbacks capture this view, so they must not outlive it on a player that is still there.
void PelworthAdsInterstitialVideo::onDestroy() { StopListening(); }

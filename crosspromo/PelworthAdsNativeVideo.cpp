/*
 * Shows a native ad whose picture is a video. BuildAd raises the loader panel and starts preparing
 * the player; OnVideoLoaded then hides the panel, plays and begins to listen for the end. A
 * subscription id of 0 means that nothing is subscribed.
 */
#include "crosspromo/PelworthAdsNativeVideo.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void PelworthAdsNativeVideo::CreateAd(PelworthAds& pelworthAds, const std::string& name, const std::string& promo,
                                      const std::string& videoURL, const std::string& url) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    BuildAd(name, promo, url, videoURL);
}

void PelworthAdsNativeVideo::CreateAdWithPosition(PelworthAds& pelworthAds, float PosX, float PosY, const std::string& name,
                                                  const std::string& promo, const std::string& videoURL, const std::string& url) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    BuildAd(name, promo, url, videoURL);
    if (engine::RectTransform* rect = NativeObject.get()) {
        rect->setAnchoredPosition({PosX, PosY});
        rect->transform().setLocalEulerAngles({0, 0, 0});
    }
}

// Takes url before videoURL, the reverse of the two create methods; both are strings, so a swapped
// call would still compile.
void PelworthAdsNativeVideo::BuildAd(const std::string& name, const std::string& promo, const std::string& url,
                                     const std::string& videoURL) {
    appURL = url;
    appName = name;
    if (engine::GameObject* loader = LoaderPanel.get()) loader->setActive(true);
    if (engine::VideoPlayer* p = player.get()) {
        p->setUrl(videoURL);
        // Building again before the last video was prepared must not leave two handlers, and the
        // new one has to be in place before prepare() starts.
        if (preparedSubscription_) p->prepareCompleted.unsubscribe(preparedSubscription_);
        preparedSubscription_ = p->prepareCompleted.subscribe([this](engine::VideoPlayer& vp) { OnVideoLoaded(vp); }, this);
        p->prepare();
    }
    // AdImage gets no still picture here, since the template uses it as the video's surface.
    if (PelworthAds* ads = _pelworthAds.get()) SetTexture(Components.Icon, ads->nativeIcon);
    SetText(Components.Name, name);
    SetText(Components.PromoText, promo);
    SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
    BindDownload();
    ReportDisplay();
}

void PelworthAdsNativeVideo::OnVideoLoaded(engine::VideoPlayer& vp) {
    if (engine::GameObject* loader = LoaderPanel.get()) loader->setActive(false);
    vp.play();
    if (!endSubscription_)
        endSubscription_ = vp.loopPointReached.subscribe([this](engine::VideoPlayer& v) { OnVideoEnded(v); }, this);
    if (preparedSubscription_) vp.prepareCompleted.unsubscribe(preparedSubscription_);
    preparedSubscription_ = 0;
}

void PelworthAdsNativeVideo::OnVideoEnded(engine::VideoPlayer& vp) {
    if (endSubscription_) vp.loopPointReached.unsubscribe(endSubscription_);
    endSubscription_ = 0;
}

// The handlers capture this, so they must not stay on a player that outlives the view.
void PelworthAdsNativeVideo::onDestroy() {
    if (engine::VideoPlayer* p = player.get()) {
        if (preparedSubscription_) p->prepareCompleted.unsubscribe(preparedSubscription_);
        if (endSubscription_) p->loopPointReached.unsubscribe(endSubscription_);
    }
}

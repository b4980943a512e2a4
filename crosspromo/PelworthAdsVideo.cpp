/*
 * Plays one title's video and, when it ends, asks PelworthAds to show another in the same manner,
 * placed or not. The create methods store the PelworthAds handle and the placement that
 * OnVideoComplete needs later. The end handler is tied to the view being enabled.
 */
#include "crosspromo/PelworthAdsVideo.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void PelworthAdsVideo::CreateAd(const std::string& videoUrl, const std::string& name, const std::string& appurl,
                                PelworthAds& pelworthAds) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    withPosition = false;
    BuildAd(videoUrl, name, appurl);
}

void PelworthAdsVideo::CreateAdWithPosition(float PosX, float PosY, const std::string& videoUrl, const std::string& name,
                                            const std::string& appurl, PelworthAds& pelworthAds) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    withPosition = true;
    BuildAd(videoUrl, name, appurl);
    Pos = {PosX, PosY};
    if (engine::RectTransform* rect = VideoObject.get()) {
        rect->setAnchoredPosition(Pos);
        rect->transform().setLocalEulerAngles({0, 0, 0});
    }
}

void PelworthAdsVideo::BuildAd(const std::string& videoUrl, const std::string& name, const std::string& appurl) {
    appURL = appurl;
    appName = name;
    if (engine::VideoPlayer* p = player.get()) p->setUrl(videoUrl);
    // Calling it again is harmless, as onEnable subscribes only while no subscription is held.
    onEnable(); // the player is set after the view was enabled
    SetText(AppName, name);
    if (engine::VideoPlayer* p = player.get()) p->play();
    BindDownload();
    ReportDisplay();
}

void PelworthAdsVideo::OnVideoComplete(engine::VideoPlayer&) {
    PelworthAds* ads = _pelworthAds.get();
    if (!ads) return;
    // Hands the stored position back, so the next video appears where this one was.
    if (withPosition) ads->ShowVideoWithPosition(Pos.x, Pos.y);
    else ads->ShowVideoAd();
}

engine::Handle<engine::Button> PelworthAdsVideo::DownloadButton() const {
    engine::Button* b = gameObject().getComponentInChildren<engine::Button>(true);
    return b ? b->handleAs<engine::Button>() : engine::Handle<engine::Button>();
}

void PelworthAdsVideo::onEnable() {
    if (engine::VideoPlayer* p = player.get(); p && !endSubscription_)
        endSubscription_ = p->loopPointReached.subscribe([this](engine::VideoPlayer& v) { OnVideoComplete(v); }, this);
}

// The id is cleared even when the player is gone, so that the next onEnable can subscribe afresh.
void PelworthAdsVideo::onDisable() {
    if (engine::VideoPlayer* p = player.get(); p && endSubscription_) p->loopPointReached.unsubscribe(endSubscription_);
    endSubscription_ = 0;
}

/*
 * Each fill of the view starts a single wait, and when it ends the view asks PelworthAds for the
 * next icon, which fills the view again and so keeps the rotation going.
 */
#include "crosspromo/PelworthAdsIcon.h"

void PelworthAdsIcon::CreateAd(PelworthAds& pelworthAds, const std::string& name, const std::string& url) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    appURL = url;
    appName = name;
    SetTexture(Components.Icon, pelworthAds.icon);
    SetText(Components.Name, name);
    SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
    BindDownload();
    // The refresh rebuilds the view from inside the running timer, which then ends by itself.
    if (!refreshing_) stopRoutine(timer_);
    timer_ = startRoutine(IconTimer());
    ReportDisplay();
}

engine::Routine PelworthAdsIcon::IconTimer() {
    co_await engine::WaitSeconds{IconTime};
    // The handle yields null once PelworthAds is gone, and the rotation then stops.
    if (PelworthAds* ads = _pelworthAds.get()) {
        refreshing_ = true;
        ads->ShowIconAd();
        refreshing_ = false;
    }
}

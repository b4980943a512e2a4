/*
 * Fills the full-screen ad from textures PelworthAds already holds, locks the close button and
 * starts a countdown that unlocks it. Closing resets the host's ad timer and leaves the removal to
 * PelworthAds::DestroyAd. Player taps and PressClose go through the same button, so both obey the
 * countdown.
 */
#include "crosspromo/PelworthAdsInterstitial.h"

void PelworthAdsInterstitial::CreateAd(const std::string& name, const std::string& promo, const std::string& url,
                                       PelworthAds& pelworthAds) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    appURL = url;
    appName = name;
    SetTexture(Components.Icon, pelworthAds.interstitialIcon);
    SetTexture(Components.AdBG, pelworthAds.interstitialAdImage);
    SetTexture(Components.AdImage, pelworthAds.interstitialAdImage);
    SetText(Components.Name, name);
    SetText(Components.PromoText, promo);
    if (engine::Button* close = Components.CloseBtn.get()) close->setInteractable(false);
    if (engine::Image* fill = Components.CloseFill.get()) fill->setFillAmount(0);
    Timer = 0;
    adStarted = true;
    SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
    BindDownload();
    // A kept view can be filled again, so the flag holds the close button to one subscription; a
    // second would run CloseInterstitial twice per press.
    if (!closeBound_) {
        if (engine::Button* close = Components.CloseBtn.get()) {
            close->onClick.subscribe([this] { CloseInterstitial(); }, this);
            closeBound_ = true;
        }
    }
    startRoutine(StartTimer());
    ReportDisplay();
}

engine::Routine PelworthAdsInterstitial::StartTimer() {
    while (true) {
        co_await engine::WaitRealSeconds{1};
        Timer += 1;
        // Timer is a float, so the division keeps its fraction: after 2 of the 5 seconds the fill
        // stands at 0.4.
        if (engine::Image* fill = Components.CloseFill.get()) fill->setFillAmount(Timer / kCloseSeconds);
        if (Timer >= kCloseSeconds) {
            if (engine::Image* fill = Components.CloseFill.get()) fill->setFillAmount(1);
            if (engine::Button* close = Components.CloseBtn.get()) close->setInteractable(true);
            adStarted = false;
            co_return;
        }
    }
}

void PelworthAdsInterstitial::CloseInterstitial() {
    Host().ResetAdTimer();
    if (PelworthAds* ads = _pelworthAds.get()) ads->DestroyAd(AdTypes::INTERSTITIAL);
    else engine::GameObject::destroy(gameObject().handle());
}

bool PelworthAdsInterstitial::PressClose() {
    engine::Button* close = Components.CloseBtn.get();
    return close && close->press();
}

/*
 * Fills a native ad's card with a title's texts, rating and two pictures, binds the download
 * button and reports the display. Both create methods store the PelworthAds handle first, because
 * BuildAd takes the textures from it.
 */
#include "crosspromo/PelworthAdsNative.h"

#include "engine/core/Transform.h"

void PelworthAdsNative::CreateAd(PelworthAds& pelworthAds, const std::string& name, const std::string& promo,
                                 const std::string& url) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    BuildAd(name, promo, url);
}

void PelworthAdsNative::CreateAdWithPosition(PelworthAds& pelworthAds, float PosX, float PosY, const std::string& name,
                                             const std::string& promo, const std::string& url) {
    _pelworthAds = pelworthAds.handleAs<PelworthAds>();
    BuildAd(name, promo, url);
    // Moves the card after the template was scaled to a canvas 720 units high, so PosX and PosY
    // count in those units, not in the 1920 x 1080 design units.
    if (engine::RectTransform* rect = NativeObject.get()) {
        rect->setAnchoredPosition({PosX, PosY});
        rect->transform().setLocalEulerAngles({0, 0, 0});
    }
}

void PelworthAdsNative::BuildAd(const std::string& name, const std::string& promo, const std::string& url) {
    appURL = url;
    appName = name;
    if (PelworthAds* ads = _pelworthAds.get()) {
        SetTexture(Components.Icon, ads->nativeIcon);
        SetTexture(Components.AdImage, ads->nativeAdImage);
    }
    SetText(Components.Name, name);
    SetText(Components.PromoText, promo);
    SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
    BindDownload();
    ReportDisplay();
}

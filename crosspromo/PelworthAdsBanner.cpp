/*
 * Fills the banner from an icon and texts handed in by the caller and reports the display last,
 * while closing destroys its own object directly instead of going through PelworthAds::DestroyAd.
 */
#include "crosspromo/PelworthAdsBanner.h"

#include "engine/core/GameObject.h"

void PelworthAdsBanner::CreateAd(std::shared_ptr<engine::Texture> adIcon, const std::string& name, const std::string& promo,
                                 const std::string& url) {
    appURL = url;
    appName = name;
    SetTexture(Components.Icon, std::move(adIcon));
    SetText(Components.Name, name);
    SetText(Components.PromoText, promo);
    BindDownload();
    SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
    ReportDisplay();
}

void PelworthAdsBanner::CloseInterstitial() { engine::GameObject::destroy(gameObject().handle()); }

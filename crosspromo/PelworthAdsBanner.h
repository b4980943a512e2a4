#pragma once
// The banner ad: icon, name, promo line and rating in a strip; its close control removes it.

#include "crosspromo/PelworthAdData.h"
#include "crosspromo/PelworthAdsView.h"

class PelworthAdsBanner : public PelworthAdsView {
public:
    PelworthAdData Components;

    void CreateAd(std::shared_ptr<engine::Texture> adIcon, const std::string& name, const std::string& promo,
                  const std::string& url);
    void CloseInterstitial();

protected:
    AdTypes Kind() const override { return AdTypes::BANNER; }
    engine::Handle<engine::Button> DownloadButton() const override { return Components.DownloadBtn; }
};

#pragma once
// The native ad: image, icon, name, promo line and rating inside the game's own layout; it may
// be placed at a given position.

#include "crosspromo/PelworthAdData.h"
#include "crosspromo/PelworthAdsView.h"
#include "engine/ui/RectTransform.h"

class PelworthAdsNative : public PelworthAdsView {
public:
    PelworthAdData Components;
    engine::Handle<engine::RectTransform> NativeObject;

    void CreateAd(PelworthAds& pelworthAds, const std::string& name, const std::string& promo, const std::string& url);
    void CreateAdWithPosition(PelworthAds& pelworthAds, float PosX, float PosY, const std::string& name, const std::string& promo,
                              const std::string& url);
    void BuildAd(const std::string& name, const std::string& promo, const std::string& url);

protected:
    AdTypes Kind() const override { return AdTypes::NATIVE; }
    engine::Handle<engine::Button> DownloadButton() const override { return Components.DownloadBtn; }
};

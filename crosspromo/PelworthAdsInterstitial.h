#pragma once
// The full-screen interstitial: image, icon, name, promo line and rating; the close button
// becomes usable after five seconds of real time, its fill counting them.

#include "crosspromo/PelworthAdData.h"
#include "crosspromo/PelworthAdsView.h"

class PelworthAdsInterstitial : public PelworthAdsView {
public:
    static constexpr int kCloseSeconds = 5;

    PelworthAdData Components;
    float Timer = 0;
    bool adStarted = false;

    void CreateAd(const std::string& name, const std::string& promo, const std::string& url, PelworthAds& pelworthAds);
    engine::Routine StartTimer();
    void CloseInterstitial();
    /// Presses the close button as a player would; false while it is not usable.
    bool PressClose();

protected:
    AdTypes Kind() const override { return AdTypes::INTERSTITIAL; }
    engine::Handle<engine::Button> DownloadButton() const override { return Components.DownloadBtn; }

private:
    bool closeBound_ = false;
};

#pragma once
// The native video ad: the title's video with icon, name, promo line and rating inside the
// game's own layout.

#include "crosspromo/PelworthAdData.h"
#include "crosspromo/PelworthAdsView.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"

class PelworthAdsNativeVideo : public PelworthAdsView {
public:
    PelworthAdData Components;
    engine::Handle<engine::RectTransform> NativeObject;
    engine::Handle<engine::GameObject> LoaderPanel;
    engine::Handle<engine::VideoPlayer> player;

    void CreateAd(PelworthAds& pelworthAds, const std::string& name, const std::string& promo, const std::string& videoURL,
                  const std::string& url);
    void CreateAdWithPosition(PelworthAds& pelworthAds, float PosX, float PosY, const std::string& name, const std::string& promo,
                              const std::string& videoURL, const std::string& url);
    void BuildAd(const std::string& name, const std::string& promo, const std::string& url, const std::string& videoURL);
    void OnVideoLoaded(engine::VideoPlayer& player);
    void OnVideoEnded(engine::VideoPlayer& player);

protected:
    // Reported as a native ad, as the analytics expect.
    AdTypes Kind() const override { return AdTypes::NATIVE; }
    engine::Handle<engine::Button> DownloadButton() const override { return Components.DownloadBtn; }
    void onDestroy() override;

private:
    uint64_t preparedSubscription_ = 0;
    uint64_t endSubscription_ = 0;
};

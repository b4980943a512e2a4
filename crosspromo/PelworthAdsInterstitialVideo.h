#pragma once
// The full-screen video interstitial: the title's video with a countdown of its remaining
// seconds; the close button appears after five seconds of real time, the still image replaces
// the video at its end and the replay button starts it again.

#include "crosspromo/PelworthAdData.h"
#include "crosspromo/PelworthAdsView.h"
#include "engine/video/VideoPlayer.h"

class PelworthAdsInterstitialVideo : public PelworthAdsView {
public:
    static constexpr int kCloseSeconds = 5;

    PelworthAdData Components;
    engine::Handle<engine::GameObject> LoaderPanel;
    engine::Handle<engine::GameObject> ReplayButton;
    engine::Handle<engine::Text> VideoTimer;
    engine::Handle<engine::VideoPlayer> player;
    std::shared_ptr<engine::Texture> InterstitialVideoTex;
    float CloseTimer = -1;
    double videoTimer = 0;
    double videoMaxTimer = 0;
    std::string videoURL;
    bool adStarted = false;

    void CreateAd(const std::string& name, const std::string& promo, const std::string& url, const std::string& videoURL,
                  PelworthAds& pelworthAds);
    void OnVideoLoaded(engine::VideoPlayer& player);
    engine::Routine StartTimer();
    void OnVideoEnded(engine::VideoPlayer& player);
    void ReplayVideo();
    void CloseInterstitial();
    bool PressClose();

protected:
    AdTypes Kind() const override { return AdTypes::INTERSTITIALVIDEO; }
    engine::Handle<engine::Button> DownloadButton() const override { return Components.DownloadBtn; }
    void onDestroy() override;

private:
    void ListenForEnd();
    void StopListening();
    bool closeBound_ = false;
    uint64_t preparedSubscription_ = 0;
    uint64_t endSubscription_ = 0;
    engine::RoutineHandle timer_;
};

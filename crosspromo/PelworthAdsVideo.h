/*
 * Declares a view that remembers how it was placed, so that the request for the following video
 * can repeat it. Choosing the next title is left to PelworthAds.
 */
#pragma once
// The video ad: a title's video with its name; when one video ends the next title's follows.

#include "crosspromo/PelworthAdsView.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"

class PelworthAdsVideo : public PelworthAdsView {
public:
    engine::Handle<engine::Text> AppName;
    engine::Handle<engine::VideoPlayer> player;
    engine::Handle<engine::RectTransform> VideoObject;
    // Decides which show call follows the end of a video; Pos is used only when this is true.
    bool withPosition = false;
    engine::Vec2 Pos{0, 0};

    void CreateAd(const std::string& videoUrl, const std::string& name, const std::string& appurl, PelworthAds& pelworthAds);
    void CreateAdWithPosition(float PosX, float PosY, const std::string& videoUrl, const std::string& name,
                              const std::string& appurl, PelworthAds& pelworthAds);
    void BuildAd(const std::string& videoUrl, const std::string& name, const std::string& appurl);
    void OnVideoComplete(engine::VideoPlayer& vPlayer);

protected:
    AdTypes Kind() const override { return AdTypes::VIDEO; }
    engine::Handle<engine::Button> DownloadButton() const override;
    void onEnable() override;
    void onDisable() override;

private:
    // 0 means not subscribed, which keeps repeated onEnable calls from adding a second handler.
    uint64_t endSubscription_ = 0;
};

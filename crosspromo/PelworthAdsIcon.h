#pragma once
// The icon ad: a title's icon, name and rating; it shows the next ready icon every IconTime
// seconds of game time until it is hidden.

#include "crosspromo/IconData.h"
#include "crosspromo/PelworthAdsView.h"
#include "engine/routines/RoutineHandle.h"

class PelworthAdsIcon : public PelworthAdsView {
public:
    IconData Components;
    float IconTime = 12;

    void CreateAd(PelworthAds& pelworthAds, const std::string& name, const std::string& url);
    engine::Routine IconTimer();

protected:
    AdTypes Kind() const override { return AdTypes::ICON; }
    engine::Handle<engine::Button> DownloadButton() const override { return Components.DownloadBtn; }

private:
    engine::RoutineHandle timer_;
    bool refreshing_ = false;
};

#pragma once
// The elements of a banner, interstitial or native view; a view leaves out what it lacks.

#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

struct PelworthAdData {
    engine::Handle<engine::Text> Name;
    engine::Handle<engine::Text> PromoText;
    engine::Handle<engine::RawImage> Icon;
    engine::Handle<engine::RawImage> AdBG;
    engine::Handle<engine::RawImage> AdImage;
    engine::Handle<engine::Image> RateStarsFill;
    engine::Handle<engine::Text> RateStarsValue;
    engine::Handle<engine::Button> CloseBtn;
    engine::Handle<engine::Image> CloseFill;
    engine::Handle<engine::Button> DownloadBtn;
};

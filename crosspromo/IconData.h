/*
 * Bundles handles to the texts, images and button of an icon ad; it refers to these widgets
 * without holding them by value.
 */
#pragma once
// The elements of an icon view.

#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

struct IconData {
    engine::Handle<engine::Text> Name;
    engine::Handle<engine::RawImage> Icon;
    engine::Handle<engine::Image> RateStarsFill;
    engine::Handle<engine::Text> RateStarsValue;
    engine::Handle<engine::Button> DownloadBtn;
};

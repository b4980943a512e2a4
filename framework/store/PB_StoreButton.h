#pragma once
// One item button of the virtual store: the item's name, icon and price, with captions beside
// them saying what the price is paid in and what the item gives.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/store/VirtualItem.h"

struct ButtonUI {
    engine::Handle<engine::Text> Name;
    engine::Handle<engine::Image> Icon;
    engine::Handle<engine::Text> Price;
    // Captions beside the price (its currency) and the reward; optional.
    engine::Handle<engine::Text> PriceCurrency;
    engine::Handle<engine::Text> Reward;
};

class PB_StoreButton : public engine::Component {
public:
    ButtonUI UIReferences;
    VirtualItem virtualData;

    void Initialize(const VirtualItem& data);
};

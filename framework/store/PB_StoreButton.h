#pragma once
// One item button of the virtual store: the item's name, icon and price.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/store/VirtualItem.h"

struct ButtonUI {
    engine::Handle<engine::Text> Name;
    engine::Handle<engine::Image> Icon;
    engine::Handle<engine::Text> Price;
};

class PB_StoreButton : public engine::Component {
public:
    ButtonUI UIReferences;
    VirtualItem virtualData;

    void Initialize(const VirtualItem& data);
};

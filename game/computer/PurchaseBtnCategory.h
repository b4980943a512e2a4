#pragma once
// One category tab of the store page.

#include "engine/core/Component.h"
#include "game/records/ComponentType.h"

class PurchaseBtnCategory : public engine::Component {
public:
    ComponentType type = ComponentType::Rack;
};

#pragma once
// One selectable character: name, what is shown while it is locked, attribute bars (0..100),
// how it is unlocked, and what choosing it changes in the room (read by the game).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "framework/core/SharedEnums.h"

struct PlayerAttributes {
    std::string PlayerName;
    engine::Handle<engine::GameObject> PlayerObject;
    std::string PlayerInfo;
    std::vector<int32_t> Attributes;
    ItemPurchaseTypes PurchaseType = ItemPurchaseTypes::None;
    int32_t VirtualItemPrice = 0;
    int32_t LevelRequired = 0;
    /// Room effects: multiplier of the pick-up and drop time, share taken off the power price.
    float PickTime = 1;
    float BillDiscount = 0;
};

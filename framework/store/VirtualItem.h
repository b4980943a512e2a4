#pragma once
// One offer of the virtual store: an amount of one in-game currency for an amount of another.
#include <cstdint>
#include <string>

#include "framework/core/SharedEnums.h"

struct CurrencyData {
    CurrencyTypes Currency = CurrencyTypes::Coins;
    int32_t Amount = 0;
};

struct VirtualItem {
    std::string Name;
    std::string Description;
    std::string Icon;        ///< sprite name
    CurrencyData ItemToUse;  ///< the price
    CurrencyData ItemToGive; ///< the reward
};

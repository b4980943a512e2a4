#pragma once
// The sale zone: a trigger volume that offers the sale button while the player stands in it
// holding a component, and the resale price of a used component.

#include "framework/core/Singleton.h"

#include <cstdint>

namespace engine {
class Collider;
} // namespace engine

class UsedComponentManager : public Singleton<UsedComponentManager> {
public:
    int32_t minPriceDrop = 20; ///< resale discount range in percent, upper bound exclusive
    int32_t maxPriceDrop = 40;

    /// The purchase price less a random discount of minPriceDrop..maxPriceDrop-1 percent.
    int32_t CalculateSalePrice(int32_t price) const;
    /// The same for a discount of `percent`.
    static int32_t SalePriceAt(int32_t price, int32_t percent);

protected:
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};

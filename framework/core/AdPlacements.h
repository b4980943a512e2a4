#pragma once
// One ad placement: whether ads show at that point of the game, and which kind.

#include "framework/core/SharedEnums.h"

class AdPlacements {
public:
    bool Use = false; ///< show ads here
    PlacementNames PlacementName = PlacementNames::MainMenu;
    PlacementTypes PlacementType = PlacementTypes::Network;

    AdPlacements() = default;
    /// The three values in this order.
    AdPlacements(bool use, PlacementNames placementName, PlacementTypes placementType)
        : Use(use), PlacementName(placementName), PlacementType(placementType) {}

    /// Visits every field in asset order.
    template <class F> void fields(F&& f) {
        f("Use", Use);
        f("PlacementName", PlacementName);
        f("PlacementType", PlacementType);
    }
};

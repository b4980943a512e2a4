#pragma once
// An ad placement as the product server sends it: names as text, Use as 1 for on.

#include <cstdint>
#include <string>

class AdPlacementsServer {
public:
    std::string Placement;     ///< a PlacementNames value name
    std::string PlacementType; ///< a PlacementTypes value name
    int32_t Use = 0;           ///< non-zero for on

    /// Visits every field in reply order.
    template <class F> void fields(F&& f) {
        f("Placement", Placement);
        f("PlacementType", PlacementType);
        f("Use", Use);
    }
};

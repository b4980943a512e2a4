// The game's reading of the ad placements answer.
#include "framework/sync/PB_Initializer.h"

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One capture serves the whole run; clearing it per input stops log text from piling up.
    static engine::LogCapture quiet;
    quiet.clear();
    std::string problem;
    auto placements = PB_Initializer::ParsePlacements(std::string_view(reinterpret_cast<const char*>(data), size), &problem);
    if (placements) {
        // Accepted placements may hold only enum values that have a name; an empty name traps.
        for (const AdPlacements& p : *placements)
            if (EnumName(p.PlacementName).empty() || EnumName(p.PlacementType).empty()) __builtin_trap();
    }
    return 0;
}

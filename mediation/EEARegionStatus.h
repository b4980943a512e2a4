#pragma once
// Whether the player is inside the European Economic Area, as far as we know.

#include <cstdint>
#include <string_view>

enum class EEARegionStatus : int32_t { Unknown = 0, InEEA = 1, NotInEEA = 2 };

inline std::string_view EEARegionStatusName(EEARegionStatus status) {
    switch (status) {
    case EEARegionStatus::InEEA: return "InEEA";
    case EEARegionStatus::NotInEEA: return "NotInEEA";
    default: return "Unknown";
    }
}

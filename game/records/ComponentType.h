#pragma once
#include <cstdint>

/// Kind of a bought PC component; stored as its integer in the save file.
enum class ComponentType : int32_t {
    Rack = 0, ///< rig frame; stands on a rig slot and carries every other part
    CPU = 1,
    GPU = 2, ///< the only type with hash power
    MB = 3,
    PSU = 4, ///< the only type with capacity in watts
    RAM = 5,
    SSD = 6,
};

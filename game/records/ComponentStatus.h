#pragma once
#include <cstdint>

/// Life-cycle state of a bought component; stored as its integer in the save file.
enum class ComponentStatus : int32_t {
    InBox = 0,       ///< still in its delivery box on a storage spot
    OutOfBox = 1,    ///< a loose object; its pose is in Pos and Rot
    IsConnected = 2, ///< a rack on a rig slot, or a part attached to a rig
};

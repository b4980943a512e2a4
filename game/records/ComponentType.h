#pragma once
#include <array>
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

/// Each type's name as declared, by value ("Rack", "CPU", ...): the store's tabs and the racks'
/// sockets are named after them.
inline constexpr std::array<const char*, 7> kComponentTypeNames = {"Rack", "CPU", "GPU", "MB", "PSU", "RAM", "SSD"};

#pragma once
#include <cstdint>

/// What aiming at an "Interact" object offers the player.
enum class InteractType : int32_t {
    Computer = 0, ///< the desk computer
    Box = 1,      ///< a delivery box
    Pickable = 2, ///< a component object: loose, a placed rack or an attached part
};

#pragma once
// Per-model constant carried by an object template; no game rule changes it.

#include <cstdint>

#include "engine/core/Component.h"

class RamInfo : public engine::Component {
public:
    float RamSpeed = 0; ///< speed of one RAM model, in MB/s
};

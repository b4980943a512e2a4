#pragma once
// Per-model constant carried by an object template; no game rule changes it.

#include <cstdint>

#include "engine/core/Component.h"

class PSUInfo : public engine::Component {
public:
    int32_t MaxWatts = 0; ///< watts one power-supply model delivers
};

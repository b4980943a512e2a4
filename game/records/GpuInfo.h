#pragma once
// Per-model constant carried by an object template; no game rule changes it.

#include <cstdint>

#include "engine/core/Component.h"

class GpuInfo : public engine::Component {
public:
    float hashPower = 0; ///< hash power of one GPU model, in MH/s
};

#pragma once
// The engine's shared random generator. The Engine seeds it from its options (seed 0 = from the
// system); Random::seed makes a run repeatable.

#include <cstdint>

namespace engine {

class Random {
public:
    /// Restarts the sequence from `seed`.
    static void seed(uint32_t seed);
    /// Integer in [min, maxExclusive); min when the range is empty.
    static int range(int min, int maxExclusive);
    /// Float in [min, maxInclusive].
    static float range(float min, float maxInclusive);
    /// Float in [0, 1].
    static float value();
    /// Next raw 32 bits.
    static uint32_t next();
};

} // namespace engine

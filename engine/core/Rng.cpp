/*
 * Turns raw 32-bit values into bounded integers and floats; each range or value call uses up one
 * raw value, even when the range is empty.
 */
#include "engine/core/Rng.h"

#include <algorithm>

namespace engine {

int Rng::mapInt(uint32_t bits, int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widening first keeps the span correct for ranges wider than an int. The top half of the
    // product is the offset: bits 0x80000000 over 0 to 10 give 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(bits) * span) >> 32));
}

float Rng::mapFloat(uint32_t bits, float min, float maxInclusive) {
    double u = static_cast<double>(bits) / 4294967295.0;
    float v = static_cast<float>(min + (static_cast<double>(maxInclusive) - min) * u);
    // Rounding to float can step past an end. Ordering the bounds keeps clamp valid when they come
    // reversed.
    return std::clamp(v, std::min(min, maxInclusive), std::max(min, maxInclusive));
}

int Rng::range(int min, int maxExclusive) { return mapInt(next(), min, maxExclusive); }

float Rng::range(float min, float maxInclusive) { return mapFloat(next(), min, maxInclusive); }

float Rng::value() { return mapFloat(next(), 0.0f, 1.0f); }

} // namespace engine

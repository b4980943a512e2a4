/*
 * Draws from one process-wide Mersenne Twister, seeded from the random device on first use. Each
 * range or value call spends one draw, so adding a call shifts all later results of a seeded run.
 */
#include "engine/core/Random.h"

#include "engine/core/Rng.h"

#include <random>

namespace engine {
namespace {
std::mt19937& generator() {
    static std::mt19937 gen(std::random_device{}());
    return gen;
}
} // namespace

void Random::seed(uint32_t seed) { generator().seed(seed); }

uint32_t Random::next() { return static_cast<uint32_t>(generator()()); }

int Random::range(int min, int maxExclusive) { return Rng::mapInt(next(), min, maxExclusive); }

float Random::range(float min, float maxInclusive) { return Rng::mapFloat(next(), min, maxInclusive); }

float Random::value() { return Rng::mapFloat(next(), 0.0f, 1.0f); }

} // namespace engine

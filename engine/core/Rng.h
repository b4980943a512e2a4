#pragma once
// An independent, seeded random generator (same ranges as Random).

#include <cstdint>
#include <iterator>
#include <random>
#include <utility>

namespace engine {

class Rng {
public:
    explicit Rng(uint32_t seed) : gen_(seed) {}
    /// Integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    /// Float in [min, maxInclusive].
    float range(float min, float maxInclusive);
    /// Float in [0, 1].
    float value();
    /// Next raw 32 bits.
    uint32_t next() { return static_cast<uint32_t>(gen_()); }
    /// Fisher-Yates shuffle of [first, last).
    template <class It> void shuffle(It first, It last) {
        auto n = static_cast<int>(std::distance(first, last));
        for (int i = n - 1; i > 0; --i) {
            int j = range(0, i + 1);
            using std::swap;
            swap(*(first + i), *(first + j));
        }
    }

    /// Maps 32 random bits to [min, maxExclusive) (shared with Random).
    static int mapInt(uint32_t bits, int min, int maxExclusive);
    /// Maps 32 random bits to [min, maxInclusive].
    static float mapFloat(uint32_t bits, float min, float maxInclusive);

private:
    std::mt19937 gen_;
};

} // namespace engine

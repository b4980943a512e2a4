#pragma once
// Small helpers of the cross-promotion views and lists: a seeded shuffle and the star rating.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

class PelworthUtils {
public:
    /// Shuffles `list` in place; the same seed on the same list gives the same order.
    template <class T> static void Shuffle(std::vector<T>& list, int32_t seed) {
        std::mt19937 rng(static_cast<uint32_t>(seed));
        const std::size_t count = list.size();
        for (std::size_t i = 0; i < count; ++i) {
            std::uniform_int_distribution<std::size_t> pick(i, count - 1);
            Swap(list, i, pick(rng));
        }
    }
    template <class T> static void Swap(std::vector<T>& list, std::size_t i, std::size_t j) { std::swap(list[i], list[j]); }

    /// A star-bar fill between 0.85 and 0.95.
    static float GetAppRatingFill();
    /// A review count such as "(45.6K)", from (1.0K) to (99.9K).
    static std::string GetAppRatingValue();
    /// The text GetAppRatingValue gives for the draw `n` (1000..99999).
    static std::string FormatRatingValue(int n);
};

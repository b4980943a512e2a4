/*
 * Draws the displayed rating values at random, so repeated calls can give different results.
 */
#include "crosspromo/PelworthUtils.h"

#include "engine/core/Random.h"

float PelworthUtils::GetAppRatingFill() { return engine::Random::range(0.85f, 0.95f); }

std::string PelworthUtils::GetAppRatingValue() { return FormatRatingValue(engine::Random::range(1000, 100000)); }

std::string PelworthUtils::FormatRatingValue(int n) {
    // Truncated to one decimal, never rounded up: 99999 stays (99.9K).
    const int tenths = n / 100;
    // 45678 gives 456 tenths, which prints as (45.6K).
    return "(" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "K)";
}

#pragma once
// Size of the mediation banner as the settings and the server's banner rows store it.

#include <cstdint>

enum class BannerSizes : int32_t { LARGE = 1, RECTANGLE = 2, BANNER = 3, SMART = 4 };

#pragma once
// One row of the server's banner list.

#include <cstdint>
#include <string>

class BannerData {
public:
    std::string Platform;
    int32_t BannerSize = 0;     ///< a BannerSizes value
    int32_t BannerPosition = 0; ///< 1 top, 2 bottom
    float AdTimer = 0;          ///< seconds

    template <class F> void fields(F&& f) {
        f("Platform", Platform);
        f("BannerSize", BannerSize);
        f("BannerPosition", BannerPosition);
        f("AdTimer", AdTimer);
    }
};

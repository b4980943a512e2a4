// The game's reading of the interval-ad configuration answer.
#include "framework/ads/PB_IntervalAd.h"

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::LogCapture quiet;
    quiet.clear();
    PB_IntervalAd::ParseConfig(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

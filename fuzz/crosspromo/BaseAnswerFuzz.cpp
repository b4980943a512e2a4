// Feeds arbitrary bytes as the base-address answer. What is taken must be one http(s) address
// ending in "/", with nothing in it that could change the meaning of the links appended to it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crosspromo/PelworthAds.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string why;
    auto base = PelworthAds::ParseBaseAnswer(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!base) {
        if (why.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    if (!(base->starts_with("http://") || base->starts_with("https://")) || base->back() != '/') std::abort();
    for (unsigned char c : *base)
        if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#' || c == '\\') std::abort();
    return 0;
}

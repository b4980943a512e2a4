// Feeds arbitrary bytes to the readers of the product server's ad-id answer, the EEA status
// answer and the brand links answer, then applies what was read to the mediation settings.
// The first byte picks the reader so one corpus covers all three.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "mediation/AHServerAnswers.h"
#include "mediation/AHSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    switch (data[0] % 3) {
    case 0:
        if (auto answer = AHServerAnswers::ParseServerAdIds(body, error)) {
            AHSettings::SetMediationDataFromServer(answer->banners, answer->ids);
            (void)AHSettings::GetBannerSize();
            (void)AHSettings::GetMediationKey();
        }
        break;
    case 1: (void)AHServerAnswers::ParseRegion(body, error); break;
    default: (void)AHServerAnswers::ParseBrandURLs(body, error); break;
    }
    return 0;
}

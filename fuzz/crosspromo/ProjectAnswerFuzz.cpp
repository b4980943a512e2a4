// Feeds arbitrary bytes as the project answer (title list line, promo line). The reader keeps
// its bounds, and the promo lines it finds come back per title exactly as listed.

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
    auto answer = PelworthAds::ParseProjectAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!answer) return 0;
    if (answer->projects.size() > PelworthAds::kMaxProjects || answer->promoTexts.size() > PelworthAds::kMaxRows) std::abort();
    for (int32_t project : answer->projects) {
        std::size_t listed = 0;
        for (const PromoText& t : answer->promoTexts) listed += t.Project == project;
        auto lines = PelworthAds::GetPromoMessages(project, answer->promoTexts);
        if ((lines ? lines->size() : 0) != listed) std::abort();
    }
    return 0;
}

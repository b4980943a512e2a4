// Feeds arbitrary bytes as the creative answer, builds the titles from it and checks what the
// cache would do with every link: kind lists only point at existing titles, and a link the
// checks pass names a relative path inside its title's folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crosspromo/PelworthAds.h"
#include "crosspromo/PelworthCache.h"
#include "engine/core/Log.h"

namespace {

void checkList(const std::vector<int32_t>& list, std::size_t titles) {
    for (int32_t i : list)
        if (i < 0 || static_cast<std::size_t>(i) >= titles) std::abort();
}

void checkLink(int32_t project, const std::string& link) {
    if (!PelworthCache::CheckLink(project, link).empty()) return;
    const std::string folder = std::to_string(project) + "/";
    if (link.rfind(folder, 0) != 0 || link.size() <= folder.size()) std::abort();
    if (link.find("/../") != std::string::npos || link.ends_with("/..") || link.find('\0') != std::string::npos ||
        link.find('\\') != std::string::npos || link.find("//") != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    auto rows = PelworthAds::ParseCreativeAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!rows) return 0;
    if (rows->size() > PelworthAds::kMaxRows) std::abort();
    // The titles are those the rows name, first come first, as a project answer would list them.
    std::vector<int32_t> projects;
    for (const CrossPromoURL& r : *rows)
        if (projects.size() < PelworthAds::kMaxProjects &&
            std::find(projects.begin(), projects.end(), r.Project) == projects.end())
            projects.push_back(r.Project);
    PelworthAds ads;
    ads.ConfigureAdData(projects, {}, *rows);
    if (ads.adData.size() != projects.size()) std::abort();
    for (const auto* list : {&ads.IconAds, &ads.BannerAds, &ads.InterstitialAds, &ads.InterstitialVideoAds, &ads.VideoAds,
                             &ads.NativeAds, &ads.NativeVideoAds})
        checkList(*list, ads.adData.size());
    for (const AdData& a : ads.adData) {
        checkLink(a.project, a.iconFileLink);
        for (const auto* links : {&a.interstitialFileLink, &a.videoFileLink, &a.interstitialVideoLink})
            for (const std::string& l : *links) checkLink(a.project, l);
    }
    return 0;
}

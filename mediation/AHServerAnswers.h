#pragma once
// Readers of the answers the mediation layer gets from the product server and the ad service.
// They take any bytes: a malformed answer gives an empty result and a reason, never a crash.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mediation/AdIdData.h"
#include "mediation/BannerData.h"
#include "mediation/EEARegionStatus.h"
#include "mediation/brandURLs.h"

class AHServerAnswers {
public:
    /// Largest answer the layer reads; the requests refuse longer bodies.
    static constexpr std::size_t kMaxAnswerBytes = 256 * 1024;

    struct ServerAdIds {
        std::vector<BannerData> banners;
        std::vector<AdIdData> ids;
    };

    /// The two lines of the server's id answer: {"Data": [banner rows]} then {"Data": [id rows]}.
    static std::optional<ServerAdIds> ParseServerAdIds(std::string_view body, std::string& error);
    /// The EEA status answer: InEEA / NotInEEA, Unknown when it holds no object; Unknown with
    /// `error` set when it cannot be read.
    static EEARegionStatus ParseRegion(std::string_view body, std::string& error);
    /// The brand's links, or none when the answer is not such an object.
    static std::optional<brandURLs> ParseBrandURLs(std::string_view body, std::string& error);
};

#pragma once
// One promoted title with the links of its creatives and the rotation counters of its files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AdData {
public:
    int32_t project = 0;
    std::optional<std::vector<std::string>> promoMessage; ///< none when the server sent no line
    std::string name;
    std::string iconFileLink;
    int32_t interstitialFileCounter = -1;
    std::vector<std::string> interstitialFileLink;
    int32_t videoFileCounter = -1;
    std::vector<std::string> videoFileLink;
    int32_t interstitialVideoCounter = -1;
    std::vector<std::string> interstitialVideoLink;
    std::string downloadLink;
};

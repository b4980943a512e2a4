/*
 * Decides whether a text or number may be used, keeping no state: the number parsers answer
 * nullopt on bad input and the yes/no checks answer false. The name checks compare the whole
 * input, case included, with constant lists. namesOf prints those same lists, so a name added to
 * one is accepted and shown in messages together. The plain-text checks test the length first and
 * then compare the characters with an allowed set.
 */
#include "server/Validation.h"

#include <algorithm>
#include <array>

namespace server {

namespace {
template <std::size_t N> bool oneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
constexpr std::array<std::string_view, 4> kPlatforms{"Google", "Apple", "Amazon", "UDP"};
constexpr std::array<std::string_view, 6> kBrands{"Amberfield", "Glintmoor", "Coppervale", "Dunmarsh", "Wildquill", "Saltmere"};
constexpr std::array<std::string_view, 17> kCategories{"Action",     "Adventure", "Arcade",   "Board",  "Card",   "Casino",
                                                       "Casual",     "Education", "Music",    "Puzzle", "Racing", "RolePlaying",
                                                       "Simulation", "Sports",    "Strategy", "Trivia", "Word"};
constexpr std::array<std::string_view, 7> kPlacementNames{"MainMenu",    "LevelSelection", "PlayerSelection", "LoadingScreen",
                                                          "PauseScreen", "LevelComplete",  "LevelFailed"};
constexpr std::array<std::string_view, 3> kPlacementTypes{"Network", "CrossPromo", "Both"};
constexpr std::array<std::string_view, 13> kNetworks{
    "ISKey",         "AdmobAppId",          "FBAppId",         "GAGameKey",      "GASecretKey",   "FPGameId",   "FPAPIKey",
    "AdmobBannerid", "AdmobInterstitialid", "AdmobRewardedid", "AdmobAppOpenid", "AdmobNativeid", "AdmobMrecid"};

// The digit limit keeps the sum from overflowing: ten digits give at most 9999999999, and up to 18
// digits would still fit int64_t. Leading zeros count towards the limit but not the value, so
// "007" gives 7. Signs and spaces are refused as non-digits.
std::optional<int64_t> decimal(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

std::optional<int64_t> Validation::projectId(std::string_view text) {
    auto v = decimal(text, 10);
    // Ten digits can still be out of range: "2147483648" parses and is refused here.
    if (!v || *v < 1 || *v > 2147483647) return std::nullopt;
    return v;
}

std::optional<int32_t> Validation::count(std::string_view text, int32_t max) {
    // Six digits cap the value at 999999, so the cast to int32_t below loses nothing, whatever max
    // is.
    auto v = decimal(text, 6);
    if (!v || *v < 1 || *v > max) return std::nullopt;
    return static_cast<int32_t>(*v);
}

bool Validation::platform(std::string_view name) { return oneOf(name, kPlatforms); }
bool Validation::brand(std::string_view name) { return oneOf(name, kBrands); }
bool Validation::category(std::string_view name) { return oneOf(name, kCategories); }
bool Validation::placementName(std::string_view name) { return oneOf(name, kPlacementNames); }
bool Validation::placementType(std::string_view name) { return oneOf(name, kPlacementTypes); }
bool Validation::adNetwork(std::string_view name) { return oneOf(name, kNetworks); }
std::string Validation::namesOf(bool (*valid)(std::string_view)) {
    auto join = [](const auto& names) {
        std::string out;
        for (std::string_view n : names) {
            if (!out.empty()) out += ", ";
            out += n;
        }
        return out;
    };
    // The check is recognised by its function address, so a new check with a name list needs a
    // branch here, or its message shows no names.
    if (valid == &Validation::platform) return join(kPlatforms);
    if (valid == &Validation::brand) return join(kBrands);
    if (valid == &Validation::category) return join(kCategories);
    if (valid == &Validation::placementName) return join(kPlacementNames);
    if (valid == &Validation::placementType) return join(kPlacementTypes);
    if (valid == &Validation::adNetwork) return join(kNetworks);
    return {};
}

bool Validation::adType(int64_t value) { return value >= 1 && value <= 8; }
bool Validation::campaignType(int64_t value) { return value >= 0 && value <= 3; }

bool Validation::token(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool Validation::version(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' ||
               c == '+';
    });
}

bool Validation::printable(std::string_view text, std::size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (not
    // below 0x7f). Tabs and newlines fail too.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool Validation::storePath(std::string_view path) {
    if (path.empty() || path.size() > 200) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('/', start);
        // "ads/a.png" is taken as "ads", then "a.png". For "a/" start ends up equal to the length,
        // where substr gives an empty segment rather than throwing, so a leading, trailing or
        // doubled slash is refused below.
        std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                      c == '-';
            if (!ok) return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

} // namespace server

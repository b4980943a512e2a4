#pragma once
// Checks for the values clients and administrators send: decimal ids in range, the enumeration
// value names the game uses, and bounded plain text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class Validation {
public:
    /// A project id: 1 to 10 decimal digits, 1 ..= 2147483647, no sign, no spaces.
    static std::optional<int64_t> projectId(std::string_view text);
    /// A small decimal count, 1 ..= max.
    static std::optional<int32_t> count(std::string_view text, int32_t max);
    static bool platform(std::string_view name); // "Google", "Apple", "Amazon", "UDP"
    static bool brand(std::string_view name);
    static bool category(std::string_view name);
    static bool placementName(std::string_view name);
    static bool placementType(std::string_view name);
    /// A network name of the ad-id rows ("ISKey", "AdmobAppId", ...).
    static bool adNetwork(std::string_view name);
    /// An AdTypes value (1 ..= 8).
    static bool adType(int64_t value);
    /// A CampaignType value (0 ..= 3).
    static bool campaignType(int64_t value);
    /// The allowed names of one of the checks above, comma-separated, for error messages; "" for
    /// a check that takes no list of names.
    static std::string namesOf(bool (*valid)(std::string_view));
    /// 1 to 32 of A-Z a-z 0-9 _ -.
    static bool token(std::string_view text);
    /// An application version: 1 to 32 of A-Z a-z 0-9 . _ - +.
    static bool version(std::string_view text);
    /// Printable ASCII, 1 to `maxBytes` long (signatures, versions).
    static bool printable(std::string_view text, std::size_t maxBytes);
    /// A relative path inside the creative store: segments of A-Z a-z 0-9 . _ -, separated by
    /// single "/", no "." or ".." segment, at most 200 bytes.
    static bool storePath(std::string_view path);
};

} // namespace server

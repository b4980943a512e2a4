#pragma once
// A data asset (Resources path, "game/GamePlay") read as one JSON object, with one wording for
// what can go wrong, so every loader tells the player's log the same thing:
//   <owner>: data file "<path>" is missing; <fallback>
//   <owner>: data file "<path>" cannot be read (<why>); <fallback>
// A missing optional file is a warning; a missing required one, or any file that is there but
// broken, is an error (someone has to fix it).

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace engine {

class DataFile {
public:
    enum class Need { Optional, Required };

    /// The asset at `path` as a JSON object; none, with one message naming `owner` and what
    /// happens instead (`fallback`), when it is missing, not JSON or not an object.
    static std::optional<nlohmann::json> load(std::string_view path, std::string_view owner, std::string_view fallback,
                                              Need need = Need::Optional);
    /// The finite number at `key` of `object` into `out`; false (out kept) when absent or not one.
    static bool number(const nlohmann::json& object, const char* key, float& out);
};

} // namespace engine

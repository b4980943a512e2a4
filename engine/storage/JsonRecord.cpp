#include "engine/storage/JsonRecord.h"

namespace engine {

namespace {

// Deepest bracket nesting of the text, counting only brackets outside strings. Stops early once
// past `limit`, so a hostile file costs no more than one scan.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
        } else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

} // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, std::string* error, int maxDepth) {
    if (nestingDepth(text, maxDepth) > maxDepth) {
        if (error) *error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

namespace json_detail {

void warnWrongType(const Path& path, std::string_view expected, const nlohmann::json& found) {
    std::string where = path.text();
    std::string shown = found.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    Log::warning("JSON value " + (where.empty() ? std::string("at the root") : "\"" + where + "\"") + " should be " +
                 std::string(expected) + " but is " + found.type_name() + " " + shown + "; the old value is kept");
}

} // namespace json_detail

} // namespace engine

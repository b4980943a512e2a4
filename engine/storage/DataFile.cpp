#include "engine/storage/DataFile.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

#include <cmath>
#include <string>

namespace engine {

namespace {

std::string head(std::string_view owner, std::string_view path) {
    return std::string(owner) + ": data file \"" + std::string(path) + "\"";
}

} // namespace

std::optional<nlohmann::json> DataFile::load(std::string_view path, std::string_view owner, std::string_view fallback,
                                             Need need) {
    const std::optional<std::string> text = Resources::loadText(path);
    if (!text) {
        const std::string line = head(owner, path) + " is missing; " + std::string(fallback);
        need == Need::Required ? Log::error(line) : Log::warning(line);
        return std::nullopt;
    }
    std::string why;
    std::optional<nlohmann::json> json = parseJson(*text, &why);
    if (json && !json->is_object()) why = std::string("expected a JSON object, found ") + json->type_name();
    if (!json || !json->is_object()) {
        Log::error(head(owner, path) + " cannot be read (" + why + "); " + std::string(fallback));
        return std::nullopt;
    }
    return json;
}

bool DataFile::number(const nlohmann::json& object, const char* key, float& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return false;
    const float v = it->get<float>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace engine

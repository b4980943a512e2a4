#include "game/computer/GameContent.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

#include <string_view>

namespace {

// Without these the room has nowhere to put a box or a rack and nothing to sell.
constexpr std::string_view kRequired[] = {"products", "storageSpots", "rigSlots"};

std::string quotedList(const std::vector<std::string_view>& keys) {
    std::string out;
    for (std::string_view key : keys) {
        if (!out.empty()) out += ", ";
        out.append("\"").append(key).append("\"");
    }
    return out;
}

} // namespace

std::optional<GameContent> GameContent::Load(const std::string& path) {
    std::optional<std::string> text = engine::Resources::loadText(path);
    if (!text) {
        engine::Log::error("game content \"" + path + "\" is missing");
        return std::nullopt;
    }
    std::string error;
    std::optional<nlohmann::json> json = engine::parseJson(*text, &error);
    if (json && !json->is_object()) error = std::string("expected a JSON object, found ") + json->type_name();
    if (!json || !json->is_object()) {
        engine::Log::error("game content \"" + path + "\" cannot be read: " + error);
        return std::nullopt;
    }
    GameContent content;
    // A well-formed file of another shape reads as all defaults: name what it lacks.
    std::vector<std::string_view> missingRequired, missingTuning;
    content.fields([&](std::string_view key, auto&) {
        if (json->contains(key)) return;
        bool required = false;
        for (std::string_view r : kRequired) required = required || r == key;
        (required ? missingRequired : missingTuning).push_back(key);
    });
    if (!missingRequired.empty()) {
        engine::Log::error("game content \"" + path + "\" lacks " + quotedList(missingRequired) +
                           (missingTuning.empty() ? "" : " (and " + quotedList(missingTuning) + ")") +
                           ": the room cannot be built from it");
        return std::nullopt;
    }
    if (!missingTuning.empty())
        engine::Log::warning("game content \"" + path + "\" lacks " + quotedList(missingTuning) +
                             "; they keep their defaults");
    engine::readJson(*json, content);
    return content;
}

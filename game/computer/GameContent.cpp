/*
 * Reads the gameplay data file into a GameContent, first checking which top-level keys it has. The
 * same field list that drives the reading also drives this check, so a field added there is
 * covered by both. A missing required key stops the load, while a missing tuning key only logs a
 * warning.
 */
#include "game/computer/GameContent.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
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
    std::optional<nlohmann::json> json = engine::DataFile::load(path, "GameContent", "the room is built empty",
                                                                engine::DataFile::Need::Required);
    if (!json) return std::nullopt;
    GameContent content;
    // A well-formed file of another shape reads as all defaults: name what it lacks.
    std::vector<std::string_view> missingRequired, missingTuning;
    // Only the key's presence counts, so an empty list passes. The collected views stay valid
    // because the field names are string literals.
    content.fields([&](std::string_view key, auto&) {
        if (json->contains(key)) return;
        bool required = false;
        for (std::string_view r : kRequired) required = required || r == key;
        (required ? missingRequired : missingTuning).push_back(key);
    });
    // Checked before anything is read, so a caller never gets a partly filled room. The error
    // names the missing tuning keys too, because the warning below is not reached.
    if (!missingRequired.empty()) {
        engine::Log::error("GameContent: data file \"" + path + "\" lacks " + quotedList(missingRequired) +
                           (missingTuning.empty() ? "" : " (and " + quotedList(missingTuning) + ")") +
                           ": the room cannot be built from it");
        return std::nullopt;
    }
    if (!missingTuning.empty())
        engine::Log::warning("GameContent: data file \"" + path + "\" lacks " + quotedList(missingTuning) +
                             "; they keep their defaults");
    // Absent tuning keys are left at the defaults set in the struct.
    engine::readJson(*json, content);
    return content;
}

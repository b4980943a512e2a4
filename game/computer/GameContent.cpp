#include "game/computer/GameContent.h"

#include "engine/storage/DataFile.h"
#include "engine/storage/JsonRecord.h"

std::optional<GameContent> GameContent::Load(const std::string& path) {
    std::optional<nlohmann::json> json = engine::DataFile::load(path, "GameContent", "the room is built empty",
                                                                engine::DataFile::Need::Required);
    if (!json) return std::nullopt;
    GameContent content;
    engine::readJson(*json, content);
    return content;
}

#include "game/computer/GameContent.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/JsonRecord.h"

std::optional<GameContent> GameContent::Load(const std::string& path) {
    std::optional<std::string> text = engine::Resources::loadText(path);
    if (!text) {
        engine::Log::error("game content \"" + path + "\" is missing");
        return std::nullopt;
    }
    GameContent content;
    std::string error;
    if (!engine::fromJson(*text, content, &error)) {
        engine::Log::error("game content \"" + path + "\" cannot be read: " + error);
        return std::nullopt;
    }
    return content;
}

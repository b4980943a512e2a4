/*
 * Provides prefixed logging, a text check for error replies, and the location and loading of the
 * project meta file. The logging helpers share the EnableLogs switch, while GetMeta reports its
 * failures regardless of it. GetMeta reads from the path GetSavePath builds beside the resource
 * root.
 */
#include "framework/core/SharedUtils.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/Files.h"
#include "engine/storage/JsonRecord.h"

namespace {

// Every Show function ends here at info level, so only the prefix tells their lines apart.
void logWithPrefix(std::string_view prefix, std::string_view message) {
    if (!SharedUtils::EnableLogs) return;
    std::string line;
    line.reserve(prefix.size() + message.size());
    line.append(prefix).append(message);
    engine::Log::info(line);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for negative char values other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

} // namespace

void SharedUtils::ShowMessage_PB(std::string_view message) { logWithPrefix("Playbase: ", message); }
void SharedUtils::ShowWarning_PB(std::string_view message) { logWithPrefix("Playbase: ", message); }
void SharedUtils::ShowError_PB(std::string_view message) { logWithPrefix("Playbase: ", message); }
void SharedUtils::ShowMessage_AH(std::string_view message) { logWithPrefix("Yieldwise: ", message); }
void SharedUtils::ShowWarning_AH(std::string_view message) { logWithPrefix("Yieldwise: ", message); }
void SharedUtils::ShowError_AH(std::string_view message) { logWithPrefix("Yieldwise: ", message); }

// Here ignore excuses only "failed": "Login Failed" is then no error, but "Invalid id" still is.
bool SharedUtils::HasError_PB(std::string_view query, bool ignore) {
    std::string q = lowered(query);
    if (containsAny(q, {"sorry", "invalid", "mismatch"})) return true;
    return !ignore && q.find("failed") != std::string::npos;
}

bool SharedUtils::HasError_AH(std::string_view query) {
    return containsAny(lowered(query), {"failed", "sorry", "invalid", "mismatch"});
}

std::string SharedUtils::GetSavePath() {
    // Absolute first: the parent of a relative "assets" is the working folder, not "".
    std::error_code ec;
    std::filesystem::path assets = std::filesystem::absolute(engine::Resources::root(), ec);
    if (ec) assets = engine::Resources::root();
    std::filesystem::path folder = assets.lexically_normal();
    // For "/game/assets/" this strips the trailing slash, so the parent taken next is "/game" and
    // not "/game/assets".
    if (!folder.has_filename()) folder = folder.parent_path(); // "assets/" names the folder itself
    std::string projectSettings = folder.parent_path().string() + "/ProjectSettings";
    return (std::filesystem::path(projectSettings) / "ProjectMeta.asset").string();
}

std::optional<ProjectMeta> SharedUtils::GetMeta() {
    std::error_code ec;
    std::string path = GetSavePath();
    // A missing file is a normal outcome and is not logged.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string error;
    std::optional<std::string> text = engine::readFile(path, &error);
    ProjectMeta meta;
    // Testing text first keeps an unread file from being dereferenced.
    if (!text || !engine::fromJson(*text, meta, &error)) {
        engine::Log::error("Project meta file could not be read: " + error);
        return std::nullopt;
    }
    return meta;
}

/*
 * Turns analytics calls into JSON lines: the event methods build their parameters and hand them to
 * write(), which adds the times and appends to a rotating file. initialize() has to come first,
 * since the event methods return without writing until it has set the flag. The path and maxBytes
 * are read anew for each line, so a change to either counts from the next event.
 */
#include "mediation/JsonlAnalytics.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/RotatingFile.h"
#include "engine/time/Time.h"
#include "engine/time/UtcStamp.h"

std::filesystem::path JsonlAnalytics::filePath() { return engine::DataFolder::file(kFileName); }

void JsonlAnalytics::initialize(const std::vector<GAPlatformKeys>& platforms, bool) {
    // Repeated calls leave no second "initialize" line.
    if (initialized_) return;
    initialized_ = true;
    // Which slots carry keys, never the keys themselves.
    nlohmann::json slots = nlohmann::json::array();
    for (const GAPlatformKeys& p : platforms)
        slots.push_back({{"platform", p.platform}, {"hasKeys", !p.gameKey.empty() && !p.secretKey.empty()}});
    write("initialize", {{"platforms", slots}});
}

void JsonlAnalytics::addProgressionEvent(GAProgressionStatus status, const std::vector<std::string>& levels) {
    if (!initialized_) return;
    nlohmann::json params = {{"status", analyticsName(status)}};
    // Levels {"World1", "Stage2"} become progression01 and progression02; a fourth level and
    // beyond are left out.
    for (std::size_t i = 0; i < levels.size() && i < 3; ++i) params["progression0" + std::to_string(i + 1)] = levels[i];
    write("progression", std::move(params));
}

void JsonlAnalytics::addAdEvent(GAAdAction action, GAAdType type, const std::string& sdkName, const std::string& placement) {
    if (!initialized_) return;
    write(
        "ad",
        {{"action", analyticsName(action)}, {"adType", analyticsName(type)}, {"adSdkName", sdkName}, {"adPlacement", placement}});
}

void JsonlAnalytics::write(const std::string& event, nlohmann::json params) {
    nlohmann::json line = {{"time", engine::utcStamp()},
                           {"realtime", engine::Time::realtimeSinceStartup()},
                           {"event", event},
                           {"params", std::move(params)}};
    // Capped: past kMaxBytes the file moves to ".1" (older ones up to kFilesKept) and starts again.
    engine::RotatingFile file(filePath(), {maxBytes, kFilesKept});
    // The append stands first in the condition below, so it is still tried after an earlier
    // failure; only the warning is limited to one per object.
    std::string error;
    // Invalid UTF-8 in a name is replaced, not thrown on.
    if (!file.appendLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), &error) && !warnedWrite_) {
        warnedWrite_ = true;
        engine::Log::warning("Analytics: " + error);
    }
}

#include "mediation/JsonlAnalytics.h"

#include <chrono>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/RotatingFile.h"
#include "engine/time/Time.h"

namespace {

std::string utcStamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return text;
}

const char* statusName(GAProgressionStatus s) {
    switch (s) {
    case GAProgressionStatus::Start: return "Start";
    case GAProgressionStatus::Complete: return "Complete";
    case GAProgressionStatus::Fail: return "Fail";
    }
    return "Undefined";
}

const char* actionName(GAAdAction a) {
    switch (a) {
    case GAAdAction::Clicked: return "Clicked";
    case GAAdAction::Show: return "Show";
    case GAAdAction::FailedShow: return "FailedShow";
    case GAAdAction::RewardReceived: return "RewardReceived";
    }
    return "Undefined";
}

const char* typeName(GAAdType t) {
    switch (t) {
    case GAAdType::Video: return "Video";
    case GAAdType::RewardedVideo: return "RewardedVideo";
    case GAAdType::Playable: return "Playable";
    case GAAdType::Interstitial: return "Interstitial";
    case GAAdType::OfferWall: return "OfferWall";
    case GAAdType::Banner: return "Banner";
    }
    return "Undefined";
}

} // namespace

std::filesystem::path JsonlAnalytics::filePath() { return engine::DataFolder::file(kFileName); }

void JsonlAnalytics::initialize(const std::vector<GAPlatformKeys>& platforms, bool) {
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
    nlohmann::json params = {{"status", statusName(status)}};
    for (std::size_t i = 0; i < levels.size() && i < 3; ++i) params["progression0" + std::to_string(i + 1)] = levels[i];
    write("progression", std::move(params));
}

void JsonlAnalytics::addAdEvent(GAAdAction action, GAAdType type, const std::string& sdkName, const std::string& placement) {
    if (!initialized_) return;
    write("ad", {{"action", actionName(action)}, {"adType", typeName(type)}, {"adSdkName", sdkName}, {"adPlacement", placement}});
}

void JsonlAnalytics::write(const std::string& event, nlohmann::json params) {
    nlohmann::json line = {{"time", utcStamp()}, {"realtime", engine::Time::realtimeSinceStartup()}, {"event", event},
                           {"params", std::move(params)}};
    // Capped: past kMaxBytes the file moves to ".1" (older ones up to kFilesKept) and starts again.
    engine::RotatingFile file(filePath(), {maxBytes, kFilesKept});
    std::string error;
    // Invalid UTF-8 in a name is replaced, not thrown on.
    if (!file.appendLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), &error) && !warnedWrite_) {
        warnedWrite_ = true;
        engine::Log::warning("Analytics: " + error);
    }
}

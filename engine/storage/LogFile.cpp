#include "engine/storage/LogFile.h"

#include "engine/storage/DataFolder.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace engine {

std::filesystem::path LogFile::defaultFolder() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / DataFolder::kAppFolderName;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / DataFolder::kAppFolderName;
    return {};
}

std::string LogFile::timestamped(LogLevel level, std::string_view text) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    std::string line = stamp;
    line.append(" [").append(logLevelName(level)).append("] ").append(text);
    return line;
}

LogFile::LogFile(std::filesystem::path path, RotatingFile::Options options) : file_(std::move(path), options) {
    file_.rotate();
    previousTee_ = Log::setTee([this](LogLevel level, std::string_view text) { write(level, text); });
}

LogFile::~LogFile() { Log::setTee(std::move(previousTee_)); }

void LogFile::write(LogLevel level, std::string_view text) {
    if (previousTee_) previousTee_(level, text);
    std::string error;
    bool tell = false;
    {
        std::lock_guard lock(mutex_); // a line may come from another thread
        if (!file_.appendLine(timestamped(level, text), &error) && !warned_) tell = warned_ = true;
    }
    // Once, outside the lock (the warning comes back here): a full disk must not double every line.
    if (tell) Log::warning("log file: " + error + "; lines go to the console only");
}

} // namespace engine

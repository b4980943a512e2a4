/*
 * Copies log lines to a rotating file by installing itself as the log's tee for as long as the
 * object lives. A line goes first to the tee that was there before, then, stamped and under the
 * mutex, to the file.
 */
#include "engine/storage/LogFile.h"

#include "engine/storage/DataFolder.h"
#include "engine/time/UtcStamp.h"

#include <cstdlib>

namespace engine {

std::filesystem::path LogFile::defaultFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / DataFolder::kAppFolderName;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / DataFolder::kAppFolderName;
    return {};
}

std::string LogFile::timestamped(LogLevel level, std::string_view text) {
    std::string line = utcStamp();
    line.append(" [").append(logLevelName(level)).append("] ").append(text);
    return line;
}

LogFile::LogFile(std::filesystem::path path, RotatingFile::Options options) : file_(std::move(path), options) {
    // Rotated before the tee is installed, so this run's first line already lands in the new file.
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
        // Later failures still try the file but stay quiet, since warned_ is never reset.
        if (!file_.appendLine(timestamped(level, text), &error) && !warned_) tell = warned_ = true;
    }
    // Once, outside the lock (the warning comes back here): a full disk must not double every line.
    if (tell) Log::warning("log file: " + error + "; lines go to the console only");
}

} // namespace engine

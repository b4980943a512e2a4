#pragma once
// The run's log on disk, where a player or a studio can find it: every log line, with its UTC
// time, in "<folder>/<name>", beside what the console shows. Each run starts a new file; the
// last few runs' files are kept as "<name>.1" (the previous run) ... and a run that logs past the
// size limit moves on to a new file the same way.

#include "engine/core/Log.h"
#include "engine/storage/RotatingFile.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class LogFile {
public:
    static constexpr std::string_view kFileName = "hashroom.log";
    static constexpr int kRunsKept = 4;                            ///< besides the current run's
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20; ///< per file

    /// $XDG_STATE_HOME/hashroom, else ~/.local/state/hashroom; empty when no home is known.
    static std::filesystem::path defaultFolder();
    /// "2026-12-24T19:50:00.123Z [warning] text"
    static std::string timestamped(LogLevel level, std::string_view text);

    /// Starts a new file at `path` and tees every log line to it until destroyed.
    explicit LogFile(std::filesystem::path path, RotatingFile::Options options = {kMaxBytes, kRunsKept});
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& path() const { return file_.path(); }

private:
    void write(LogLevel level, std::string_view text);

    RotatingFile file_;
    Log::Sink previousTee_;
    std::mutex mutex_;
    bool warned_ = false;
};

} // namespace engine

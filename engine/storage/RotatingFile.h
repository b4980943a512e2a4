#pragma once
// A line log on disk that cannot fill the disk: past a size it moves to "<name>.1" (older ones
// to ".2" ... up to the number kept, the oldest dropped) and starts again empty.
//
//   RotatingFile log("/var/tmp/app.log", {.maxBytes = 1 << 20, .keep = 3});
//   log.appendLine("started");

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class RotatingFile {
public:
    struct Options {
        std::size_t maxBytes = std::size_t{4} << 20; ///< one file never grows past this (a longer line is cut)
        int keep = 3;                                ///< older files kept beside the current one
    };

    explicit RotatingFile(std::filesystem::path path);
    RotatingFile(std::filesystem::path path, Options options);
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    /// Appends `line` and a line break, rotating first when it would pass maxBytes. False (and
    /// the reason in `error`) when it could not be written.
    bool appendLine(std::string_view line, std::string* error = nullptr);
    /// Moves a non-empty current file to ".1" now (a new run starts a new file).
    void rotate();
    /// Closes the file; the next append opens it again.
    void close();

    const std::filesystem::path& path() const { return path_; }
    /// "<path>.<n>": the n-th older file (1 is the newest).
    std::filesystem::path olderPath(int n) const;

private:
    bool open(std::string* error);

    std::filesystem::path path_;
    Options options_;
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace engine

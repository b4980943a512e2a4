#pragma once
// One line per answered request: time, client address, method, path, status, answer bytes and
// latency, as text or as JSON lines. Never a body, a query string or a header: bodies carry
// signatures. Written to stderr or to a file that is rotated to "<file>.1" when it passes its
// size cap, so a busy server cannot fill the disk with it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace server {

class AccessLog {
public:
    enum class Format { Text, Json };

    struct Entry {
        std::chrono::system_clock::time_point time;
        std::string client;
        std::string method; // "-" when the request was not read (an overflow 503)
        std::string path;
        int status = 0;
        std::size_t bytes = 0;
        std::chrono::microseconds latency{0};
    };

    /// Lines to stderr.
    explicit AccessLog(Format format = Format::Text);
    /// Lines appended to `file`; rotated once it holds `maxBytes` (0: never). Throws
    /// std::runtime_error naming the file when it cannot be opened.
    AccessLog(const std::filesystem::path& file, Format format, std::uintmax_t maxBytes);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    void write(const Entry& entry);
    /// The line `write` would produce, without the newline.
    static std::string format(const Entry& entry, Format format);

private:
    void open();

    std::filesystem::path file_;
    Format format_;
    std::uintmax_t maxBytes_ = 0;
    std::uintmax_t size_ = 0;
    std::FILE* out_ = nullptr;
    std::mutex mutex_;
};

} // namespace server

#pragma once
// Engine log: information, warning and error lines. Headless runs print "[info] text" to stdout;
// tests capture lines with LogCapture.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// Text tag of a level: "info", "warning", "error".
std::string_view logLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    /// Longest text a line keeps; the rest is dropped with a note of how much (a server's whole
    /// answer is no log line).
    static constexpr std::size_t kMaxLineBytes = 4096;
    /// `text` cut to at most `maxBytes` (at a character boundary) plus " ... (N more bytes)".
    static std::string excerpt(std::string_view text, std::size_t maxBytes = kMaxLineBytes);

    /// Writes one line at information level.
    static void info(std::string_view text);
    /// Writes one line at warning level.
    static void warning(std::string_view text);
    /// Writes one line at error level.
    static void error(std::string_view text);
    /// Writes one line at the given level (cut to kMaxLineBytes).
    static void write(LogLevel level, std::string_view text);

    /// Stream used when no sink is set (stderr by default; headless uses stdout).
    static void setStream(std::FILE* stream);
    /// Replaces the output; an empty sink restores the stream. Returns the previous sink.
    static Sink setSink(Sink sink);
    /// A second output that gets every line as well, whatever the sink (a log file); an empty
    /// one removes it. Returns the previous one.
    static Sink setTee(Sink tee);
};

/// Collects every log line while it lives (for tests); restores the previous output after.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    /// Starts capturing; with `echo` the lines still reach the previous output too.
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    /// True when some line contains `text`.
    bool contains(std::string_view text) const;
    /// True when some line of `level` contains `text`.
    bool contains(LogLevel level, std::string_view text) const;
    /// Number of lines at `level`.
    std::size_t count(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Log::Sink previous_;
    bool echo_;
};

} // namespace engine

#pragma once
// What one console line asks of whoever drives the frames: how long to let the game run before
// the next line, and whether the script goes on.

#include <functional>
#include <string>

namespace engine {

struct ConsoleResult {
    enum class Status { Ok, Error, Quit };

    Status status = Status::Ok;
    /// Error text (already logged) when status is Error.
    std::string message;
    /// Frames to run before the next line.
    int frames = 0;
    /// Real seconds to run (after `frames`) before the next line.
    double realSeconds = 0;
    /// Then keep running frames until this holds (empty: no condition) ...
    std::function<bool()> until;
    /// ... for at most this many real seconds; past that `untilFailure` is reported as an error.
    double untilTimeout = 30;
    std::string untilFailure;

    bool ok() const { return status == Status::Ok; }
    bool quit() const { return status == Status::Quit; }
    bool error() const { return status == Status::Error; }
    /// True when the game has to run before the next line.
    bool waits() const { return frames > 0 || realSeconds > 0 || static_cast<bool>(until); }
};

} // namespace engine

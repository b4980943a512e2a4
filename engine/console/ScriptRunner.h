#pragma once
// Feeds console lines to a Console and runs the Engine's frames in between, at a fixed 60 frames
// a second on whatever clock the engine has (a manual clock makes it run as fast as the CPU allows).
//
// Exit status of a run: 0 when the script ends or says `quit`, even after errors; 2 when the
// script file cannot be read; with `strict`, the first error stops the run with status 1.

#include "engine/console/Console.h"

#include <filesystem>
#include <istream>
#include <string_view>

namespace engine {

class Engine;

class ScriptRunner {
public:
    struct Options {
        /// Stop at the first error and exit with status 1.
        bool strict = false;
    };

    ScriptRunner(Engine& engine, Console& console, Options options);
    ScriptRunner(Engine& engine, Console& console) : ScriptRunner(engine, console, Options{}) {}

    /// Runs one line and the frames it asks for; false when the run should stop (quit, or strict error).
    bool runLine(std::string_view line, int lineNumber);
    /// Runs every line of `in` until its end or `quit`; returns the exit status.
    int runStream(std::istream& in);
    /// Runs a script file; returns the exit status (2 when it cannot be read).
    int runFile(const std::filesystem::path& script);

    /// Runs the frames one result asks for; false when its condition did not come true in time.
    bool advance(const ConsoleResult& result);

    /// Errors reported so far.
    int errorCount() const { return errors_; }
    /// True once a `quit` line ran.
    bool quitRequested() const { return quit_; }

    /// Length of one frame.
    static constexpr double kFrameSeconds = 1.0 / Console::kFrameRate;

private:
    Engine& engine_;
    Console& console_;
    Options options_;
    int errors_ = 0;
    bool quit_ = false;
};

} // namespace engine

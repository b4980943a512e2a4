/*
 * Feeds a script to the console line by line and steps the engine as each result asks. Seconds
 * become a count of fixed steps instead of being read from a clock. Errors are counted; in strict
 * mode the first one ends the run, otherwise the script goes on.
 */
#include "engine/console/ScriptRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace engine {
namespace {

// Logs an error of the script line `lineNumber` (0: no line number).
void logLineError(int lineNumber, const std::string& text) {
    Log::error(lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " + text : text);
}

} // namespace

ScriptRunner::ScriptRunner(Engine& engine, Console& console, Options options)
    : engine_(engine), console_(console), options_(options) {}

bool ScriptRunner::advance(const ConsoleResult& result) {
    long long frames = result.frames;
    // Half a second at 60 frames a second adds 30 steps to the frames asked for.
    if (result.realSeconds > 0) frames += std::llround(result.realSeconds * Console::kFrameRate);
    for (; frames > 0; --frames) engine_.step(kFrameSeconds);
    if (!result.until) return true;
    const double timeout = std::clamp(result.untilTimeout, 0.0, Console::kMaxWaitSeconds);
    const long long limit = std::llround(timeout * Console::kFrameRate);
    // The condition is tested before each step, so one that already holds costs no frame, and it
    // is tested once more after the last allowed step. A timeout of 30 allows 1800 steps.
    for (long long i = 0; !result.until(); ++i) {
        if (i >= limit) return false;
        engine_.step(kFrameSeconds);
    }
    return true;
}

bool ScriptRunner::runLine(std::string_view line, int lineNumber) {
    ConsoleResult result = console_.execute(line, lineNumber);
    if (result.error()) {
        ++errors_;
        return !options_.strict;
    }
    // Checked before any frame runs: a command's endless or overflowing wait would hang the run.
    if (!(result.frames + result.realSeconds * Console::kFrameRate <= Console::kMaxWaitFrames)) {
        // The test is written as a negated <= so that a NaN wait also ends up here.
        ++errors_;
        logLineError(lineNumber,
                     "asks to run longer than " + std::to_string(static_cast<int>(Console::kMaxWaitSeconds)) + " seconds");
        return !options_.strict;
    }
    if (!advance(result)) {
        ++errors_;
        logLineError(lineNumber, result.untilFailure.empty() ? "condition did not come true" : result.untilFailure);
        // Without strict mode a timed-out line still goes on to the quit check.
        if (options_.strict) return false;
    }
    // Comes after advance, so waits requested along with a quit are run first.
    if (result.quit()) {
        quit_ = true;
        return false;
    }
    return true;
}

int ScriptRunner::runStream(std::istream& in) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Blank lines are counted too, so the numbers match the script file.
        if (!runLine(line, ++lineNumber)) break;
    }
    return options_.strict && errors_ > 0 ? 1 : 0;
}

int ScriptRunner::runFile(const std::filesystem::path& script) {
    std::error_code ec;
    std::ifstream in;
    // Opening a directory as a stream succeeds on some platforms, so directories are ruled out
    // first. The error_code overload does not throw for a missing path.
    if (!std::filesystem::is_directory(script, ec)) in.open(script, std::ios::binary);
    if (!in.is_open()) {
        Log::error("cannot read script \"" + script.string() + "\"");
        // Distinct from the 1 that a strict run with errors returns.
        return 2;
    }
    return runStream(in);
}

} // namespace engine

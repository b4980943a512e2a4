/*
 * Runs small scripts through a fresh Engine, Console and ScriptRunner and checks two results: the
 * exit status and the words that the script's `mark` commands recorded. A word missing from that
 * list shows where the run stopped or which command failed. The table covers statuses 0 and 1 on
 * scripts read from a stream, and the last test covers status 2 for paths that cannot be read as a
 * script.
 */
#include "engine/console/ScriptRunner.h"
#include "engine/console/Console.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Runs `script` with a `mark WORD` command that records its word; returns the exit status.
int runScript(const std::string& script, bool strict, std::vector<std::string>& marks) {
    Engine engine;
    Console console(engine);
    console.registerCommand("mark", "mark WORD", [&](ConsoleCall& call) {
        // False reports a failed call. `mark a b` has two arguments, so it records nothing and, in
        // strict mode, ends the run with status 1.
        if (call.size() != 1) return false;
        marks.push_back(call[0]);
        return true;
    });
    // A game command that asks for a run without checking its length.
    console.registerCommand("nap", "nap SECONDS", [](ConsoleCall& call) {
        call.waitRealSeconds(call.floatArg(0).value_or(0));
        return true;
    });
    ScriptRunner runner(engine, console, {.strict = strict});
    std::istringstream in(script);
    return runner.runStream(in);
}

} // namespace

TEST(ConsoleScriptRunner, RunsToTheEndOrQuitAndStrictStopsAtTheFirstError) {
    struct Case {
        const char* what;
        const char* script;
        bool strict;
        int status;
        std::vector<std::string> marks;
    };
    // With strict off, `bogus` and the bare `mark` both fail, yet `mark b` still runs and the
    // status stays 0. That script also ends without a newline, which must not lose its last line.
    const std::vector<Case> cases = {
        {"plain", "mark a\n\n# note\nmark b\n", false, 0, {"a", "b"}},
        {"errors go on", "mark a\nbogus\nmark\nmark b", false, 0, {"a", "b"}},
        {"quit stops", "mark a\nquit\nmark b\n", false, 0, {"a"}},
        {"quit in strict mode", "mark a\nquit # done\nbogus\n", true, 0, {"a"}},
        {"strict stops at an error", "mark a\nbogus\nmark b\n", true, 1, {"a"}},
        {"strict, bad arguments", "mark a b\nmark c\n", true, 1, {}},
        {"crlf lines", "mark a\r\nmark b\r\n", false, 0, {"a", "b"}},
        {"a command's endless wait is an error", "nap 1e30\nmark a\n", true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps an error logged by an earlier script from satisfying
        // the check below.
        LogCapture log;
        std::vector<std::string> marks;
        EXPECT_EQ(runScript(c.script, c.strict, marks), c.status);
        EXPECT_EQ(marks, c.marks);
        if (std::string(c.script).starts_with("nap")) {
            // Status 1 would fit other failures too, so the message pins the reason: 1e30 seconds
            // is above the limit of 86400.
            EXPECT_TRUE(log.contains(LogLevel::Error, "line 1: asks to run longer than 86400 seconds"));
        }
    }
}

TEST(ConsoleScriptRunner, UnreadableScriptGivesStatusTwo) {
    LogCapture log;
    Engine engine;
    Console console(engine);
    ScriptRunner runner(engine, console);
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(runner.runFile(folder / "no_such_hashroom_script.txt"), 2);
    EXPECT_EQ(runner.runFile(folder), 2); // a folder is not a script
    EXPECT_TRUE(log.contains(LogLevel::Error, "cannot read script"));
}

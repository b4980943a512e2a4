/*
 * Checks RotatingFile, which caps a file's size and shifts full files to numbered older ones, and
 * LogFile, which writes Log lines to such a set of files and starts a new one for each run. Lines
 * are written into a TempFolder and the files are then read back with linesOf. Failures are
 * provoked by putting a plain file where a folder is needed.
 */
#include "engine/storage/RotatingFile.h"
#include "engine/storage/LogFile.h"
#include "tests/engine/storage/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace engine {
namespace {

// A file that cannot be opened gives an empty list, not an error.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(RotatingFile, NeverPassesItsCapAndKeepsTheNewestFiles) {
    test::TempFolder folder;
    RotatingFile file(folder / "events.jsonl", {.maxBytes = 100, .keep = 2});
    // 10 bytes a line: ten lines fill a file, 45 lines fill four and a half.
    for (int i = 0; i < 45; ++i) ASSERT_TRUE(file.appendLine("line " + std::string(i < 10 ? "000" : "00") + std::to_string(i)));
    for (const auto& p : {file.path(), file.olderPath(1), file.olderPath(2)}) EXPECT_LE(std::filesystem::file_size(p), 100u) << p;
    EXPECT_FALSE(std::filesystem::exists(file.olderPath(3))) << "only two older files are kept";
    EXPECT_EQ(linesOf(file.path()).front(), "line 0040");
    EXPECT_EQ(linesOf(file.path()).back(), "line 0044");
    EXPECT_EQ(linesOf(file.olderPath(1)).front(), "line 0030");
    EXPECT_EQ(linesOf(file.olderPath(2)).back(), "line 0029");

    // A line longer than a whole file is cut to fit, not written past the cap.
    ASSERT_TRUE(file.appendLine(std::string(500, 'z')));
    EXPECT_LE(std::filesystem::file_size(file.path()), 100u);
}

TEST(RotatingFile, AFolderThatCannotBeMadeIsAClearErrorNotACrash) {
    test::TempFolder folder;
    std::ofstream(folder / "blocked") << "a file where the folder should be";
    // The constructor reports nothing; the error comes from the first appendLine.
    RotatingFile file(folder / "blocked" / "app.log");
    std::string error;
    EXPECT_FALSE(file.appendLine("lost", &error));
    EXPECT_NE(error.find("cannot open " + (folder / "blocked" / "app.log").string()), std::string::npos) << error;
}

TEST(LogFile, EachRunStartsAFileOfTimestampedLinesAndKeepsTheLastRuns) {
    test::TempFolder folder;
    const auto path = folder / "hashroom.log";
    for (int run = 0; run < 4; ++run) {
        LogCapture console; // what the console shows stays as it was
        // Declared after the capture, so it is destroyed first at the end of each run.
        LogFile file(path, {.maxBytes = 1 << 20, .keep = 2});
        Log::info("run " + std::to_string(run));
        Log::warning("careful");
        ASSERT_EQ(console.lines().size(), 2u);
        EXPECT_EQ(console.lines()[0].text, "run " + std::to_string(run));
    }
    // The last LogFile is gone by now, so this line must not reach the file; the count of 2 below
    // depends on that.
    Log::info("after the file closed");
    const std::vector<std::string> last = linesOf(path);
    ASSERT_EQ(last.size(), 2u);
    const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[info\] run 3)");
    EXPECT_TRUE(std::regex_match(last[0], stamped)) << last[0];
    EXPECT_NE(last[1].find(" [warning] careful"), std::string::npos);
    // Run 3 is in the main file, so run 2 moved to .1 and run 1 to .2, while run 0 was dropped
    // because keep is 2.
    EXPECT_NE(linesOf(folder / "hashroom.log.1").at(0).find("run 2"), std::string::npos);
    EXPECT_NE(linesOf(folder / "hashroom.log.2").at(0).find("run 1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "hashroom.log.3"));
}

TEST(LogFile, AnUnwritableFileIsSaidOnceAndTheConsoleStillGetsEveryLine) {
    test::TempFolder folder;
    std::ofstream(folder / "state") << "not a folder";
    LogCapture console;
    {
        LogFile file(folder / "state" / "hashroom.log");
        for (int i = 0; i < 3; ++i) Log::info("line " + std::to_string(i));
    }
    EXPECT_EQ(console.count(LogLevel::Info), 3u);
    // Three lines failed to reach the file, but a single warning is logged.
    EXPECT_EQ(console.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(console.contains(LogLevel::Warning, "log file: cannot open"));
}

} // namespace
} // namespace engine

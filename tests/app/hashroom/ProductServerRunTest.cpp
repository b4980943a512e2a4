// The game executable's start-up sync, headless, against the real product server and without one.

#include "tests/framework/sync/ServerProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The default status of -1 stands for "no exit code": it stays when the pipe can't be opened, and
// game() sets it again when the command didn't exit normally. The text in out is standard output
// only, since the command sends standard error to /dev/null.
struct GameRun {
    int status = -1;
    std::string out;
    int count(const std::string& text) const {
        int n = 0;
        // The search resumes one character after each hit, not after the whole match, so
        // overlapping matches count too: "aa" is found twice in "aaa".
        for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    }
};

class GameWithServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder. Ids
        // get reused, so SetUp first removes whatever an earlier process left under the same name.
        folder = fs::temp_directory_path() / ("hashroom_server_run_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
    }
    void TearDown() override {
        ::unsetenv("HASHROOM_USER_SIGNATURE");
        fs::remove_all(folder);
    }
    GameRun game(const std::string& serverUrl, const std::string& script) {
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the game starts reading the script.
        std::ofstream(folder / "script.txt") << script;
        // Paths come from the build and mkdtemp; the URL from the test: no outside input here.
        std::string command = std::string(HASHROOM_BINARY) + " --headless --data-dir " + (folder / "data").string() + " --exec " +
                              (folder / "script.txt").string() + " --server " + serverUrl + " 2>/dev/null";
        GameRun run;
        // The child inherits this process's environment, so a test must set
        // HASHROOM_USER_SIGNATURE before it calls game().
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return run;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
        // The output has been read to its end by now, so the child can't be stuck on a full pipe
        // while pclose waits for it. The result is a wait status, not an exit code, which is why
        // the next line unpacks it.
        int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
    }
    fs::path folder;
};

TEST_F(GameWithServer, LogsTheRecordAndPlacementsFetchedAndNeverTheSignature) {
    hrtest::ServerProcess server;
    ASSERT_TRUE(server.running());
    ::setenv("HASHROOM_USER_SIGNATURE", server.signature().c_str(), 1);
    GameRun run = game(server.baseUrl(), "sync\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.count("Playbase: Project record fetched from server for Project ID: 37 - Platform: Google | Data: "), 1)
        << run.out;
    EXPECT_EQ(run.count("Playbase: Project ad placements fetched from server for Project ID: 37 - Platform: Google"), 1);
    EXPECT_EQ(run.out.find(server.signature()), std::string::npos);
}

TEST_F(GameWithServer, WithoutAServerItLogsTheFailuresRetriesAndPlaysOn) {
    ::setenv("HASHROOM_USER_SIGNATURE", "not-a-real-signature-but-long-enough-000", 1);
    GameRun run = game("http://127.0.0.1:1/", "sync\nwait 31\nsync\nscene Empty\nquit\n");
    EXPECT_EQ(run.status, 0);
    // The record at start and its retry 30 s later, and the interval-ad configuration at 5 s.
    EXPECT_EQ(run.count("Playbase: Failed to connect to 127.0.0.1 port 1"), 3) << run.out;
    // With nothing fetched, neither the record nor the placements message may appear; both contain
    // this text.
    EXPECT_EQ(run.count("fetched from server"), 0);
    EXPECT_EQ(run.count("line "), 0) << "every script line ran: " << run.out;
}

} // namespace

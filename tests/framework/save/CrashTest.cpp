// Kills a saving process at random moments (SIGKILL: no clean-up of any kind) and checks after
// each kill that the next start loads the last completed save, or the one in flight, with no
// reset and no temp file left. HR_CRASH_KILLS sets the number of kills (default 50);
// scripts/crash-test.sh runs 1,000.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

namespace fs = std::filesystem;

namespace {

int tempFileCount(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".SavedGame.json.tmp", 0) == 0) ++n;
    return n;
}

pid_t startSaver(const fs::path& dir) {
    std::fflush(stdout); // or the child would print what the parent has buffered
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(CRASH_SAVER_BINARY, CRASH_SAVER_BINARY, dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

TEST(SaveCrash, KilledSavesLoadWithNoResetNoLossAndNoStaleFile) {
    const char* env = std::getenv("HR_CRASH_KILLS");
    const int kills = env ? std::atoi(env) : 50;
    const fs::path dir = fs::temp_directory_path() / ("hr_crash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::DataFolder::setPath(dir);
    SharedUtils::EnableLogs = true;

    std::mt19937 rng(std::random_device{}());
    // From start-up (reading the last save) to deep in the save loop.
    std::uniform_int_distribution<int> waitMs(5, 250);
    int midSave = 0, resets = 0, lost = 0, stale = 0, inFlightLoaded = 0;
    int32_t lastCompleted = 0;
    for (int k = 0; k < kills; ++k) {
        pid_t pid = startSaver(dir);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself (status " << status << ")";

        if (tempFileCount(dir) > 0) ++midSave;
        std::string marker = engine::readFile(dir / "completed").value_or("0");
        int32_t completed = std::atoi(marker.c_str());
        if (completed >= lastCompleted) lastCompleted = completed;

        engine::LogCapture log;
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
        const int32_t loaded = SaveData::Instance->LastStockId;
        if (log.contains("modification detected")) ++resets;
        if (loaded != completed && loaded != completed + 1) ++lost;
        if (loaded == completed + 1) ++inFlightLoaded;
        stale += tempFileCount(dir);
        EXPECT_FALSE(log.contains("modification detected")) << "kill " << k;
        EXPECT_TRUE(loaded == completed || loaded == completed + 1)
            << "kill " << k << ": loaded save " << loaded << ", last completed " << completed;
        EXPECT_EQ(tempFileCount(dir), 0) << "kill " << k;
        EXPECT_FALSE(fs::exists(dir / "SavedGame.json.bad")) << "kill " << k;
        SaveData::Instance.reset();
    }
    std::printf("crash test: %d kills, %d during a write (temp file present), %d loaded the in-flight save, "
                "last save number %d; %d resets, %d lost saves, %d stale temp files after start\n",
                kills, midSave, inFlightLoaded, lastCompleted, resets, lost, stale);
    EXPECT_GT(lastCompleted, 0) << "no save ever completed: the kills came too early";
    fs::remove_all(dir);
}

} // namespace

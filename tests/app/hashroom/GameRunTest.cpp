// The game executable playing the gameplay scene: the example script, its reproducibility, and
// what a kill while rigs mine leaves behind.

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string: a text search in it finds nothing, and
// parsing it as JSON throws.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the game with `args`, its output in `out`; returns the child's pid.
pid_t launch(const std::vector<std::string>& args, const fs::path& out) {
    // The parent returns here with the child's pid; what follows runs in the child, which either
    // becomes the game or exits.
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // stdout and stderr share one open file, so their output lands in the order it was written.
    // Truncating means a log name used again holds just the latest run.
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // execv takes an array of non-const pointers that ends with a null. The pointers refer to
    // strings in args, which stay alive until the game replaces this process. If execv fails, the
    // child leaves with 127 through _exit, which skips the exit handlers and stdio buffers copied
    // from the test process.
    std::vector<char*> argv{const_cast<char*>(HASHROOM_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(HASHROOM_BINARY, argv.data());
    ::_exit(127);
}

// Waits for the game and returns its exit code: -1 if a signal ended it, 127 if it could not be
// started.
int runToEnd(const std::vector<std::string>& args, const fs::path& out) {
    int status = 0;
    ::waitpid(launch(args, out), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns bare file names. ".tmp" may stand anywhere in the name, so a name with more text after
// it is found too.
std::vector<std::string> tempFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().filename().string());
    return out;
}

// Gives each test an empty folder for data folders, scripts and logs. The helpers return paths
// inside it, so removing it at the end clears what the game wrote there.
class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("hashroom_game_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // writeMiningSave and verifiedCoins set the data folder for the whole test process, so it
        // is reset before the folder it points into is deleted.
        engine::DataFolder::setPath({});
        fs::remove_all(folder);
    }
    fs::path dir(const std::string& name) {
        fs::create_directories(folder / name);
        return folder / name;
    }
    // The seed is fixed at 1, so two runs of one script on fresh folders can be compared byte for
    // byte.
    std::vector<std::string> headless(const fs::path& data, const fs::path& script) {
        return {"--headless", "--data-dir", data.string(), "--seed", "1", "--exec", script.string()};
    }
    fs::path script(const std::string& name, const std::string& text) {
        fs::path p = folder / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a game is started on it.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path folder;
};

const fs::path kExample = fs::path(HR_SOURCE_DIR) / "scripts/examples/first-rig.txt";

TEST_F(GameRun, TheExampleScriptBuildsOneCompleteRigTheSameWayEveryRunAndTheNextStartRestoresIt) {
    // Two separate folders, so the second run also starts without a save.
    fs::path a = dir("a"), b = dir("b");
    ASSERT_EQ(runToEnd(headless(a, kExample), folder / "a.log"), 0);
    ASSERT_EQ(runToEnd(headless(b, kExample), folder / "b.log"), 0);
    const std::string saveA = readText(a / "SavedGame.json");
    EXPECT_EQ(saveA, readText(b / "SavedGame.json")) << "same script and seed, same save, dates included";
    EXPECT_EQ(readText(folder / "a.log").find("[error]"), std::string::npos) << readText(folder / "a.log");

    nlohmann::json save = nlohmann::json::parse(saveA);
    ASSERT_EQ(save["Rigs"].size(), 1u);
    for (const char* flag :
         {"isRackAttached", "isMbAttached", "isRAMAttached", "isCPUAttached", "isGPUAttached", "isPSUAttached", "isSSDAttached"})
        EXPECT_TRUE(save["Rigs"][0][flag].get<bool>()) << flag;
    ASSERT_EQ(save["Components"].size(), 7u);
    for (const auto& c : save["Components"]) EXPECT_EQ(c["Status"], 2) << c["ComponentName"];
    EXPECT_EQ(save["Dollars"], 1200);
    // Dates are written month first without leading zeros. With no --date the first day is
    // 1/1/2026, and the next start on this folder adds 1/2/2026.
    EXPECT_EQ(save["Dates"].back(), "1/1/2026");
    EXPECT_FALSE(save["IsFristTime"].get<bool>());

    // A second start rebuilds the same rig: every part back on the rack, nothing changed but the date.
    fs::path look = script("look.txt", "scene GamePlay\nwait 1\ndump \"Open Frame Rack #0\"\n");
    // Uses folder a again, so this start loads the save made above.
    ASSERT_EQ(runToEnd(headless(a, look), folder / "look.log"), 0);
    const std::string shown = readText(folder / "look.log");
    for (const char* part :
         {"Basic Motherboard #1", "Bronze 500W Supply #2", "Dual Core CPU #3", "4GB RAM #4", "128GB SSD #5", "Entry GPU #6"})
        EXPECT_NE(shown.find(std::string(part) + " (active)"), std::string::npos) << part << "\n" << shown;
    nlohmann::json again = nlohmann::json::parse(readText(a / "SavedGame.json"));
    // Components and rigs are compared on their own, since the new start adds a date and the whole
    // files differ.
    EXPECT_EQ(again["Components"], save["Components"]);
    EXPECT_EQ(again["Rigs"], save["Rigs"]);
    EXPECT_EQ(again["Dates"].back(), "1/2/2026");

    // Another start date dates the days from there.
    fs::path c = dir("c");
    // This folder has no save, so the given date becomes the first day. A dump that finds no
    // object logs an error, but without --strict the exit status stays 0.
    std::vector<std::string> dated = headless(c, look);
    dated.insert(dated.end(), {"--date", "2027-03-01"});
    ASSERT_EQ(runToEnd(dated, folder / "c.log"), 0);
    EXPECT_EQ(nlohmann::json::parse(readText(c / "SavedGame.json"))["Dates"].back(), "3/1/2027");
}

// A save with `rigs` complete rigs mining, written the way the game writes it.
void writeMiningSave(const fs::path& data, int rigs) {
    // The folder must be set before SaveProgress below, which writes into it.
    engine::DataFolder::setPath(data);
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    s.IsFristTime = false;
    // Store id and type of the six parts that each rig gets besides its rack.
    const std::pair<int32_t, ComponentType> parts[] = {{3, ComponentType::MB},   {6, ComponentType::PSU},
                                                       {9, ComponentType::CPU},  {12, ComponentType::RAM},
                                                       {15, ComponentType::SSD}, {18, ComponentType::GPU}};
    for (int r = 0; r < rigs; ++r) {
        // Racks and parts draw from one counter, so stock ids do not repeat: if the first rack
        // gets n, its parts get n+1 to n+6 and the next rack n+7.
        auto rack = std::make_shared<PcComponent>(s.LastStockId++, 0, 1, 600, ComponentType::Rack, "Open Frame Rack");
        rack->Status = ComponentStatus::IsConnected;
        // The rack's place and the parts' RigConnectedId below both hold the rig's id, which ties
        // the seven components to that rig.
        rack->RackPlaceId = r;
        s.Components.push_back(rack);
        for (auto [storeId, type] : parts) {
            auto p = std::make_shared<PcComponent>(s.LastStockId++, storeId, 1, 100, type, "part");
            p->Status = ComponentStatus::IsConnected;
            p->RigConnectedId = r;
            s.Components.push_back(p);
        }
        auto rig = std::make_shared<Rig>(r);
        // The flags must agree with the components pushed above. With the system installed and
        // mining set as well, the game finds the rigs already running when it loads.
        rig->isRackAttached = rig->isMbAttached = rig->isPSUAttached = rig->isCPUAttached = true;
        rig->isRAMAttached = rig->isSSDAttached = rig->isGPUAttached = rig->isOsInstall = rig->isMining = true;
        s.Rigs.push_back(rig);
    }
    // Rig ids run from 0, so the count is the next free id: four rigs use 0 to 3 and this holds 4.
    s.LastRigId = rigs;
    // Saving through the game's own code gives a file that passes the check made on loading.
    PB_SaveSystem::SaveProgress();
}

// Loads a copy of the save as the game would; the coins mined so far, or -1 after a reset.
float verifiedCoins(const fs::path& save, const fs::path& scratch) {
    // Works on a copy, so a reset while loading cannot change the save under test. The old copy
    // has to go first, because copy_file throws when the target exists.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::copy_file(save, scratch / "SavedGame.json");
    // The data folder still points at the scratch copy when this function returns; a caller that
    // goes on using its own folder must set it again.
    engine::DataFolder::setPath(scratch);
    // The capture has to exist before LoadProgress, or the reset warning would be missed.
    engine::LogCapture log;
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
    // -1 keeps a rejected save apart from a valid one with 0 coins.
    if (log.contains(engine::LogLevel::Warning, "Save file modification detected, Resetting your progress !")) return -1;
    float coins = 0;
    for (const auto& rig : SaveData::Instance->Rigs) coins += rig->cryptoCoins;
    return coins;
}

// Each round starts the game on the same data folder, kills it after a random delay and loads a
// copy of what is left. The save must pass its check and hold at least as many coins as after the
// round before.
TEST_F(GameRun, KillsWhileRigsMineAlwaysLeaveTheLastCompletedSave) {
    const char* runsText = std::getenv("HR_KILL_RUNS");
    // HR_KILL_RUNS sets the number of rounds; text that is not a number counts as 0 and the loop
    // is skipped.
    const int runs = runsText ? std::atoi(runsText) : 12;
    fs::path data = dir("data");
    writeMiningSave(data, 4);
    // The day must not end and stop the rigs between kills.
    fs::path assets = folder / "assets";
    // The scene file is edited in a copy, so the shared assets stay as they are for other tests.
    fs::copy(HR_ASSETS_DIR, assets, fs::copy_options::recursive);
    nlohmann::json content = nlohmann::json::parse(readText(assets / "game/GamePlay.json"));
    content["infiniteTime"] = true;
    // The stream closes at the end of this statement, before the first launch. The games find the
    // copy through HASHROOM_ASSETS, which they inherit because launch keeps the environment.
    std::ofstream(assets / "game/GamePlay.json", std::ios::trunc) << content.dump(2);
    ::setenv("HASHROOM_ASSETS", assets.c_str(), 1);

    // The wait is long so that the kill, not the end of the script, stops the run.
    fs::path mine = script("mine.txt", "scene GamePlay\nwait 80000\n");
    // The fixed seed repeats the same delays, but where a kill lands in the game's work still
    // varies with the machine's speed.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayMs(20, 400);
    float lastCoins = 0;
    int resets = 0, staleSeen = 0, loads = 0;
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        // Counted before the start, so these are files left by the previous round's kill. The
        // number is reported, not checked.
        staleSeen += static_cast<int>(tempFiles(data).size());
        // A drawn delay of 250 sleeps 250000 microseconds. SIGKILL cannot be caught, so the game
        // gets no chance to finish a write or tidy up. waitpid then makes sure the process is gone
        // before its files are read.
        pid_t pid = launch(headless(data, mine), folder / "run.log");
        ::usleep(static_cast<useconds_t>(delayMs(rng)) * 1000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string out = readText(folder / "run.log");
        // Resets seen by the game itself are checked after the loop. Loads are just reported,
        // since an early kill can come before the save is loaded.
        if (out.find("Resetting your progress") != std::string::npos) ++resets;
        if (out.find("Game save file successfully loaded") != std::string::npos) ++loads;
        float coins = verifiedCoins(data / "SavedGame.json", folder / "scratch");
        // verifiedCoins left the path on the scratch folder.
        engine::DataFolder::setPath(data);
        ASSERT_GE(coins, 0) << "kill " << i << " left a save that fails its check";
        // Equal is allowed, because a kill can come before a new save is finished: after 1.5
        // coins, 1.5 passes and 1.4 fails.
        ASSERT_GE(coins, lastCoins) << "kill " << i << " lost mined coins";
        lastCoins = coins;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // A clean start afterwards clears what the last kill left and keeps every rig mining.
    fs::path look = script("look.txt", "scene GamePlay\nwait 3\n");
    ASSERT_EQ(runToEnd(headless(data, look), folder / "last.log"), 0);
    EXPECT_TRUE(tempFiles(data).empty());
    // The loop checked the test's own loads of each save; this covers what the killed games logged
    // while loading.
    EXPECT_EQ(resets, 0);
    nlohmann::json save = nlohmann::json::parse(readText(data / "SavedGame.json"));
    for (const auto& rig : save["Rigs"]) EXPECT_TRUE(rig["isMining"].get<bool>());
    // Strictly more than after the last kill: the rigs must have mined during the clean run, and
    // the result must have been saved.
    EXPECT_GT(verifiedCoins(data / "SavedGame.json", folder / "scratch"), lastCoins);
    ::unsetenv("HASHROOM_ASSETS");
    std::printf("kill runs: %d, loads seen %d, resets %d, stale temp files found before a start %d, coins %.2f, %.1f s\n", runs,
                loads, resets, staleSeen, static_cast<double>(lastCoins), seconds);
}

} // namespace

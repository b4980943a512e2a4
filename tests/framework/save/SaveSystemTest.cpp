/*
 * Exercises the save system against real files: tests build or damage a save in a temporary folder
 * of their own, run a simulated process start, then check the record in memory, the text on disk
 * and the log. The fixture points DataFolder at that folder and clears SaveData::Instance. A start
 * is CreateInstance followed by LoadProgress, in that order, and tests that skip it must create
 * the Instance themselves. Failures are provoked through process-wide switches (file size limit,
 * sync function, memory limit), so each is undone, or confined to a child process, before later
 * tests run.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// The log line that tells a reset from a normal load. Many tests check that it is absent, which
// means something only because others, such as TamperTest, check that the same text does appear.
const char* kWarning = "Save file modification detected, Resetting your progress !";

// Reads the raw bytes, so texts can be compared exactly. A file that cannot be opened gives an
// empty string, just like an empty file.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites in place, bypassing the save system. The stream closes on return, so the bytes are in
// the file before the next start reads it.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A record with something in every list.
void fillInstance(SaveData& s) {
    // Values with an exact binary form, here and in Pos, let tests compare floats and parsed JSON
    // numbers with plain equality.
    s.Dollars = 1234.5f;
    s.Gems = 7;
    s.Level = 3;
    s.PlayersData = {PlayerData(true), PlayerData(false)};
    auto gpu = std::make_shared<PcComponent>(4, 12, 2, 850, ComponentType::GPU, "RTX Miner 3000");
    gpu->Status = ComponentStatus::IsConnected;
    gpu->Pos = {1.25f, 0.5f, -3.75f};
    gpu->Rot = {0, 90, 0};
    auto rack = std::make_shared<PcComponent>(3, 0, 1, 300, ComponentType::Rack, "Open Rack");
    // The order matters: tests reach the GPU as Components[1] and the rack as Components[0].
    s.Components = {rack, gpu};
    auto rig = std::make_shared<Rig>(0);
    rig->isRackAttached = rig->isGPUAttached = rig->isMining = true;
    rig->cryptoCoins = 12.34f;
    s.Rigs = {rig};
    s.Dates = {"3/1/2024", "3/2/2024"};
    s.LastRigId = 1;
    s.LastStockId = 5;
}

// Gives each test an empty data folder and no Instance, so neither files nor a record carry over
// from the test before.
class SaveSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterized tests have names like "NextStartResetsOnlyForProtectedChanges/Dollars";
        // the slash would otherwise turn one folder into two nested ones.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("hr_save_" + std::to_string(::getpid()) + "_" + name);
        // A run that died before TearDown may have left a folder under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Must come before the first save or load, because the save path lies inside this folder.
        engine::DataFolder::setPath(dir_);
        SharedUtils::EnableLogs = true;
        SaveData::Instance.reset();
    }
    void TearDown() override {
        SaveData::Instance.reset();
        fs::remove_all(dir_);
    }

    std::string savePath() const { return PB_SaveSystem::GetSavePath(); }

    // A new process start: a fresh default Instance, then the load.
    void restart() {
        // Without the fresh record, values left in memory could pass for values read from the
        // file.
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }

    // Save, start again, save again: the start must not reset and the text must not change,
    // or the start after that would reset.
    void expectSaveSurvivesRestart() {
        PB_SaveSystem::SaveProgress();
        // The hash is taken over written text, so a value that reads back slightly different would
        // give another text and then another hash. Comparing the two files catches this even where
        // the first restart raised no warning.
        std::string first = readText(savePath());
        LogCapture log;
        restart();
        EXPECT_FALSE(log.contains(kWarning));
        PB_SaveSystem::SaveProgress();
        EXPECT_EQ(readText(savePath()), first);
    }

    fs::path dir_;
};

// The first start finds no file and must create one; the second must accept it, load it and leave
// its text unchanged.
TEST_F(SaveSystemTest, FirstStartCreatesAFileThatVerifiesOnTheNextStart) {
    EXPECT_EQ(savePath(), (dir_ / "SavedGame.json").string());
    {
        LogCapture log;
        restart();
        EXPECT_TRUE(log.contains(LogLevel::Info, "Playbase: Game save file successfully created at: " + savePath()));
        EXPECT_FALSE(log.contains("successfully loaded"));
    }
    ASSERT_TRUE(fs::exists(savePath()));
    std::string first = readText(savePath());
    EXPECT_EQ(first.substr(0, 3), "{\n ") << "pretty-printed, no byte-order mark";

    // A new capture, so the checks below see the second start's messages and not those of the
    // creation.
    LogCapture log;
    restart();
    EXPECT_FALSE(log.contains(kWarning));
    EXPECT_TRUE(log.contains(LogLevel::Info, "Playbase: Game save file successfully loaded from: " + savePath()));
    EXPECT_EQ(readText(savePath()), first);
    EXPECT_EQ(SaveData::Instance->Dollars, 5000.0f);
    EXPECT_EQ(SaveData::Instance->OldCoinRates, (std::vector<float>{150, 100.7f, 180.5f, 205.5f, 200}));
}

TEST_F(SaveSystemTest, FileHoldsEveryKeyInOrderAndTheHashOfTheHashText) {
    SaveData::CreateInstance();
    fillInstance(*SaveData::Instance);
    // Differs from the default on purpose: the file must hold 0.25 while the hash text further
    // down holds 1.
    SaveData::Instance->MusicVolume = 0.25f;
    PB_SaveSystem::SaveProgress();

    std::string text = readText(savePath());
    EXPECT_EQ(text, PB_SaveSystem::ToJson(*SaveData::Instance)) << "the file is the record as the writer writes it";
    // ordered_json keeps the keys in file order. Plain nlohmann::json sorts them by name, which
    // would hide a change of order.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"MusicVolume",
                                              "SFXVolume",
                                              "GraphicsQuality",
                                              "RemoveAds",
                                              "UnlockLevels",
                                              "UnlockPlayers",
                                              "Level",
                                              "Dollars",
                                              "Gems",
                                              "PlayersData",
                                              "Components",
                                              "Rigs",
                                              "Dates",
                                              "LastRigId",
                                              "IsBillDue",
                                              "BillAmount",
                                              "TotalWattsConsumed",
                                              "CurrentCryptoRate",
                                              "LastCryptoRate",
                                              "TotalCryptoCoins",
                                              "LastStockId",
                                              "OldCoinRates",
                                              "IsFristTime",
                                              "PelworthAdsCounter",
                                              "PelworthAdsConditionalCounter",
                                              "hashOfSaveData"}));
    std::vector<std::string> componentKeys;
    for (auto& [k, v] : j["Components"][1].items()) componentKeys.push_back(k);
    EXPECT_EQ(componentKeys,
              (std::vector<std::string>{"StockId", "StoreId", "Type", "Level", "Status", "ComponentName", "Pos", "Rot",
                                        "RackPlaceId", "RigConnectedId", "health", "isDead", "PurchasePrice"}));
    // Enums are stored as numbers, so renumbering an enumerator would change the meaning of
    // existing saves.
    EXPECT_EQ(j["Components"][1]["Type"], 2);
    EXPECT_EQ(j["Components"][1]["Status"], 2);
    EXPECT_EQ(j["Components"][1]["Pos"], (nlohmann::ordered_json{{"x", 1.25}, {"y", 0.5}, {"z", -3.75}}));

    // The hash text is the copy with the five unprotected fields at their defaults.
    std::string hashText = PB_SaveSystem::SaveObjectJSON();
    nlohmann::json h = nlohmann::json::parse(hashText);
    EXPECT_EQ(h["MusicVolume"], 1);
    // fillInstance set 7 gems, yet the hash text shows 0: gems may differ in the file without
    // breaking the hash.
    EXPECT_EQ(h["Gems"], 0);
    // The hash cannot cover itself, so its own field is blank while it is computed.
    EXPECT_EQ(h["hashOfSaveData"], "");
    EXPECT_EQ(h["Dollars"], 1234.5);
    EXPECT_EQ(hashText, PB_SaveSystem::ToJson(SaveData::SaveObjectCreator()));
    EXPECT_EQ(j["hashOfSaveData"], PB_SaveSystem::HashGenerator(hashText));
    // A fixed digest for a fixed input pins the algorithm and its lower-case hex form. The line
    // above compares the generator with itself and would pass with any algorithm.
    EXPECT_EQ(PB_SaveSystem::HashGenerator("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Compares the copy with one made by plain assignment and then reset by hand in the five fields,
// so a field the copy forgets or swaps shows up as a difference in the text.
TEST_F(SaveSystemTest, CopyTakesEveryFieldButTheFiveUnprotected) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    fillInstance(s);
    // A distinct value in every field, so a mixed-up argument shows.
    s.RemoveAds = true, s.UnlockLevels = true, s.UnlockPlayers = false, s.Level = 11, s.Dollars = 12.5f;
    s.PelworthAdsCounter = 13, s.PelworthAdsConditionalCounter = 14, s.LastStockId = 15, s.IsBillDue = true;
    s.BillAmount = 16.5f, s.LastCryptoRate = 17.5f, s.CurrentCryptoRate = 18.5f, s.OldCoinRates = {19.5f};
    s.LastRigId = 20, s.TotalWattsConsumed = 21.5f, s.TotalCryptoCoins = 22.5f, s.IsFristTime = false;
    s.MusicVolume = 0.2f, s.SFXVolume = 0.3f, s.GraphicsQuality = 1, s.Gems = 99, s.hashOfSaveData = "x";

    SaveData copy = SaveData::SaveObjectCreator();
    // This compares pointers, not contents: the copy is shallow, so changing a component through
    // the copy changes it in Instance too.
    EXPECT_EQ(copy.Components[1], s.Components[1]) << "the copy shares the records";
    SaveData expected = s;
    // These are the values the hash text has in place of the player's own: volumes 1, quality 2,
    // gems 0 and an empty hash.
    expected.MusicVolume = 1, expected.SFXVolume = 1, expected.GraphicsQuality = 2, expected.Gems = 0;
    expected.hashOfSaveData.clear();
    EXPECT_EQ(PB_SaveSystem::ToJson(copy), PB_SaveSystem::ToJson(expected));
}

// A change to the file, and whether the next start must reset the progress.
struct Tamper {
    // Becomes part of the test's name, so it may hold only characters that are valid there.
    const char* name;
    // Edits the parsed save in place; the test then writes the result back.
    std::function<void(nlohmann::json&)> change;
    bool resets;
};

// GoogleTest finds this by argument type and shows the name on failure instead of the raw bytes of
// the struct.
void PrintTo(const Tamper& t, std::ostream* os) { *os << t.name; }

class TamperTest : public SaveSystemTest, public ::testing::WithParamInterface<Tamper> {};

// Saves a filled record, applies one edit to the file and starts again. A second start then checks
// that the first left a file that verifies, whether it reset or not.
TEST_P(TamperTest, NextStartResetsOnlyForProtectedChanges) {
    SaveData::CreateInstance();
    fillInstance(*SaveData::Instance);
    PB_SaveSystem::SaveProgress();
    // Plain json sorts the keys and dump(2) changes the indentation, so the cases that must not
    // reset also show that key order and white space play no part in the check.
    nlohmann::json j = nlohmann::json::parse(readText(savePath()));
    GetParam().change(j);
    writeText(savePath(), j.dump(2));

    LogCapture log;
    restart();
    SaveData& s = *SaveData::Instance;
    // A reset has to drop the whole record: the lists go as well as the money, with nothing kept
    // from the edited file.
    if (GetParam().resets) {
        EXPECT_TRUE(log.contains(LogLevel::Warning, kWarning));
        EXPECT_EQ(s.Dollars, 5000.0f);
        EXPECT_TRUE(s.Components.empty());
        EXPECT_TRUE(s.Rigs.empty());
    } else {
        EXPECT_FALSE(log.contains(kWarning));
        EXPECT_EQ(s.Dollars, 1234.5f);
        ASSERT_EQ(s.Components.size(), 2u);
        EXPECT_EQ(s.Components[1]->ComponentName, "RTX Miner 3000");
    }
    // Holds in both branches: a reset whose fresh file could be written still ends with the
    // success message.
    EXPECT_TRUE(log.contains("Game save file successfully loaded from: "));

    // Whatever happened, the file now on disk verifies.
    LogCapture again;
    restart();
    EXPECT_FALSE(again.contains(kWarning));
}

// Edits to hashed values, a missing hash, a missing key and a value of the wrong type must reset.
// Edits to the unhashed settings and gems, or a key the record does not know, must not. A new
// protected field deserves a row here. The last argument uses the case name as the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Changes, TamperTest,
    ::testing::Values(Tamper{"Dollars", [](nlohmann::json& j) { j["Dollars"] = 999999; }, true},
                      Tamper{"ComponentLevel", [](nlohmann::json& j) { j["Components"][1]["Level"] = 9; }, true},
                      Tamper{"ComponentPos", [](nlohmann::json& j) { j["Components"][1]["Pos"]["y"] = 2; }, true},
                      Tamper{"RigCoins", [](nlohmann::json& j) { j["Rigs"][0]["cryptoCoins"] = 1e6; }, true},
                      Tamper{"DatesAppended", [](nlohmann::json& j) { j["Dates"].push_back("3/3/2024"); }, true},
                      Tamper{"RatesEmptied", [](nlohmann::json& j) { j["OldCoinRates"] = nlohmann::json::array(); }, true},
                      Tamper{"ComponentRemoved", [](nlohmann::json& j) { j["Components"].erase(0); }, true},
                      Tamper{"KeyRemoved", [](nlohmann::json& j) { j.erase("LastStockId"); }, true},
                      Tamper{"HashMissing", [](nlohmann::json& j) { j.erase("hashOfSaveData"); }, true},
                      Tamper{"HashUpperCase",
                             [](nlohmann::json& j) {
                                 // The hash is compared as text, so the same digits in upper case
                                 // do not match.
                                 std::string h = j["hashOfSaveData"];
                                 for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                 j["hashOfSaveData"] = h;
                             },
                             true},
                      Tamper{"WrongType", [](nlohmann::json& j) { j["Level"] = "three"; }, true},
                      Tamper{"Gems", [](nlohmann::json& j) { j["Gems"] = 5000; }, false},
                      Tamper{"Volumes",
                             [](nlohmann::json& j) {
                                 j["MusicVolume"] = 0.1;
                                 j["SFXVolume"] = 0;
                             },
                             false},
                      Tamper{"GraphicsQuality", [](nlohmann::json& j) { j["GraphicsQuality"] = 0; }, false},
                      Tamper{"UnknownKey", [](nlohmann::json& j) { j["SomethingNew"] = 1; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Not resetting is not enough: the edited values must also reach the record, rather than the
// neutral ones used for hashing.
TEST_F(SaveSystemTest, UnprotectedValuesAreTakenFromTheFile) {
    SaveData::CreateInstance();
    PB_SaveSystem::SaveProgress();
    nlohmann::json j = nlohmann::json::parse(readText(savePath()));
    j["Gems"] = 42;
    j["MusicVolume"] = 0.5;
    j["GraphicsQuality"] = 0;
    writeText(savePath(), j.dump());
    restart();
    EXPECT_EQ(SaveData::Instance->Gems, 42);
    EXPECT_EQ(SaveData::Instance->MusicVolume, 0.5f);
    EXPECT_EQ(SaveData::Instance->GraphicsQuality, 0);
}

// Files that are not a save record at all: reset with the warning, never a crash.
TEST_F(SaveSystemTest, BrokenFilesResetTheProgress) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The two deep cases hold 100,000 nested brackets, enough to exhaust the stack of code that
    // recurses once per level. One nests at the top, the other under a key that the record does
    // use.
    const std::vector<Case> cases{
        {"empty", ""},
        {"truncated", "{\n    \"MusicVolume\": 1,\n    \"Dollars\": 12"},
        {"not json", "hello"},
        {"array", "[1, 2, 3]"},
        {"bad utf-8", "{\"Dates\": [\"\xff\xfe\"]}"},
        {"nested deep", std::string(100000, '[') + std::string(100000, ']')},
        {"nested deep object", "{\"Components\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(savePath(), c.text);
        LogCapture log;
        restart();
        EXPECT_TRUE(log.contains(LogLevel::Warning, kWarning));
        EXPECT_EQ(SaveData::Instance->Dollars, 5000.0f);
        // Compared within the same round, because the next case's broken file takes over the .bad
        // name.
        EXPECT_EQ(readText(savePath() + ".bad"), c.text) << "the broken file's bytes are kept";
        LogCapture again;
        // The start after a reset must find the fresh save valid, or the progress would be reset
        // at each start.
        restart();
        EXPECT_FALSE(again.contains(kWarning));
    }
}

TEST_F(SaveSystemTest, UnreadableFileResetsAndTheGameKeepsRunning) {
    // Makes the save path a folder with something in it. It can be neither read as a file nor
    // replaced by renaming a file onto it, so it has to be moved aside first.
    fs::create_directories(fs::path(savePath()) / "not-a-file");
    LogCapture log;
    restart();
    EXPECT_TRUE(log.contains(LogLevel::Warning, kWarning));
    EXPECT_GE(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(fs::is_directory(savePath() + ".bad")) << "what stood in the way is kept, not deleted";
    EXPECT_TRUE(fs::is_regular_file(savePath())) << "and a fresh save took its place";
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_EQ(SaveData::Instance->Dollars, 5000.0f);
    SaveData::Instance->AddCoins(5); // still usable
    EXPECT_EQ(SaveData::Instance->Dollars, 5005.0f);
}

// Runs each record through expectSaveSurvivesRestart, so a value that changes in writing or
// reading shows as a warning or a different text.
TEST_F(SaveSystemTest, TextSurvivesWriteReadWrite) {
    struct Case {
        const char* name;
        std::function<void(SaveData&)> fill;
    };
    const std::vector<Case> cases{
        {"defaults", [](SaveData&) {}},
        {"filled", [](SaveData& s) { fillInstance(s); }},
        {"awkward floats",
         [](SaveData& s) {
             // These sit at the edges of float: 100.7 and 0.1 have no exact binary form, 1e-45
             // becomes the smallest positive value, and 16777217 is 2^24 + 1, which rounds to
             // 16777216. Negative zero equals zero but can be written differently, which would
             // change the hash.
             s.Dollars = 100.7f;
             s.BillAmount = 0.1f;
             s.TotalCryptoCoins = 1e-45f;
             s.CurrentCryptoRate = 3.4028233e38f;
             s.LastCryptoRate = 16777217.0f;
             s.TotalWattsConsumed = -0.0f;
             s.OldCoinRates = {0.3f, 1.0f / 3.0f, 2e-7f, 123456.79f, 1e10f};
         }},
        {"negative dollars", [](SaveData& s) { s.Dollars = -1234.56f; }},
        {"empty lists",
         [](SaveData& s) {
             // A new record starts with five rates. Loading an empty list must leave none, not
             // keep those defaults.
             s.OldCoinRates.clear();
             s.Dates.clear();
         }},
        {"long and non-ASCII names",
         [](SaveData& s) {
             s.Components.push_back(std::make_shared<PcComponent>(0, 1, 1, 10, ComponentType::CPU, std::string(20000, 'x')));
             s.Components.push_back(std::make_shared<PcComponent>(
                 1, 2, 1, 10, ComponentType::RAM, "Grafikkarte \xC3\x9C \xE6\x98\xBE\xE5\x8D\xA1 \xF0\x9F\x9A\x80"));
             s.Components.push_back(std::make_shared<PcComponent>(2, 3, 1, 10, ComponentType::SSD,
                                                                  "quote \" backslash \\ tab \t newline \n nul-free \x01"));
             // The literal is split because a hex escape takes in every hex digit that follows:
             // joined, the 1 of the date would become part of the last escape.
             s.Dates = {"", "\xE2\x80\x8F"
                            "1/1/2024"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveData::CreateInstance();
        c.fill(*SaveData::Instance);
        expectSaveSurvivesRestart();
    }
}

// Saves reuse the text of unchanged list elements: after every kind of change the file must still
// be the record written in full, and its hash that of the copy written in full.
TEST_F(SaveSystemTest, EverySaveMatchesTheRecordWrittenInFull) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    fillInstance(s);
    // Makes a new object on each call, so the refill step gets components that were never saved
    // before, though their contents are ordinary.
    auto part = [](int id) { return std::make_shared<PcComponent>(id, id, 1, 10, ComponentType::RAM, "ram"); };
    // The steps run in order on one record, each building on the last. Several aim at shortcuts in
    // finding unchanged elements: negative zero compares equal to zero, a name can change without
    // changing length, and swapped elements keep their addresses. The new record must come last,
    // because it replaces Instance while s still refers to the old one.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"first save", [] {}},
        {"nothing changed", [] {}},
        {"rig coins", [&] { s.Rigs[0]->cryptoCoins += 0.5f; }},
        {"zero to negative zero", [&] { s.Components[0]->health = -0.0f; }},
        {"name of the same length", [&] { s.Components[1]->ComponentName = "RTX Miner 3001"; }},
        {"position", [&] { s.Components[1]->Pos.z = 0.1f; }},
        {"appended", [&] { s.Components.push_back(part(9)); }},
        {"first removed", [&] { s.Components.erase(s.Components.begin()); }},
        {"swapped", [&] { std::swap(s.Components[0], s.Components[1]); }},
        {"hole", [&] { s.Components.push_back(nullptr); }},
        {"emptied",
         [&] {
             s.Components.clear();
             s.Rigs.clear();
         }},
        {"refilled",
         [&] {
             // New objects may land at the addresses of those just freed, so text remembered by
             // address alone would be out of date here.
             s.Components = {part(1), part(2)};
             s.Rigs = {std::make_shared<Rig>(4)};
         }},
        {"unprotected",
         [&] {
             // The file must change although the hash text stays the same, so an unchanged hash is
             // no reason to skip the write.
             s.MusicVolume = 0.3f;
             s.Gems = -2;
             s.GraphicsQuality = 0;
         }},
        {"flag", [&] { s.Rigs[0]->isMining = true; }},
        {"new record", [&] { SaveData::CreateInstance(); }},
    };
    for (const auto& [name, change] : steps) {
        SCOPED_TRACE(name);
        change();
        PB_SaveSystem::SaveProgress();
        std::string file = readText(savePath());
        // Compared after the save, since saving also stores the new hash in Instance and the full
        // text includes it.
        EXPECT_EQ(file, PB_SaveSystem::ToJson(*SaveData::Instance));
        EXPECT_EQ(SaveData::Instance->hashOfSaveData, PB_SaveSystem::HashGenerator(PB_SaveSystem::SaveObjectJSON()));
    }
}

TEST_F(SaveSystemTest, RandomFloatsSurviveWriteReadWrite) {
    // A fixed seed makes a failure repeat with the same values.
    std::mt19937 rng(1234);
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    // Draws random bit patterns rather than a numeric range, so tiny, huge and negative values
    // turn up alike. Infinities and NaN are drawn again because JSON has no number for them.
    auto randomFloat = [&] {
        for (;;) {
            uint32_t bits = rng();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (std::isfinite(f)) return f;
        }
    };
    // Eight floats a round, three each for Pos and Rot plus health and a rate, make 4,000 values
    // in one save.
    for (int i = 0; i < 500; ++i) {
        auto c = std::make_shared<PcComponent>(i, i, 1, 1, ComponentType::GPU, "g");
        c->Pos = {randomFloat(), randomFloat(), randomFloat()};
        c->Rot = {randomFloat(), randomFloat(), randomFloat()};
        c->health = randomFloat();
        s.Components.push_back(c);
        s.OldCoinRates.push_back(randomFloat());
    }
    expectSaveSurvivesRestart();
}

TEST_F(SaveSystemTest, MoneyActsOnInstanceAndMayGoNegative) {
    SaveData::CreateInstance();
    SaveData other;
    // Instance goes from 5000 to 5000 - 6000 = -1000: there is no floor at zero and no refusal.
    other.RemoveCoins(6000); // called on another record, still changes Instance
    EXPECT_EQ(SaveData::Instance->Dollars, -1000.0f);
    EXPECT_EQ(other.Dollars, 5000.0f);
    other.RemoveGems(3);
    EXPECT_EQ(SaveData::Instance->Gems, -3);

    LogCapture log;
    // No explicit save comes before this restart, so the values below were written by the money
    // calls themselves.
    restart();
    EXPECT_FALSE(log.contains(kWarning));
    EXPECT_EQ(SaveData::Instance->Dollars, -1000.0f);
    EXPECT_EQ(SaveData::Instance->Gems, -3);
}

// A stale temporary file of an interrupted save, and a save that runs out of room, both leave
// the last good file loadable.
TEST_F(SaveSystemTest, InterruptedSaveKeepsThePreviousFile) {
    SaveData::CreateInstance();
    fillInstance(*SaveData::Instance);
    PB_SaveSystem::SaveProgress();
    std::string good = readText(savePath());
    // Neither leftover may be taken for the save: both hold cut-off JSON that would fail to load.
    writeText(dir_ / "SavedGame.json.tmp", "{ \"Dollars\": 1");
    writeText(dir_ / ".SavedGame.json.partial", "{");

    // Make every write beyond a small size fail, as a full disk would.
    for (int i = 0; i < 200; ++i)
        SaveData::Instance->Components.push_back(std::make_shared<PcComponent>(i, i, 1, 1, ComponentType::RAM, "ram"));
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // leaves the write to fail with an error the save code can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Room for the old record plus 100 bytes. The 200 added components need far more, so the write
    // starts well and fails partway. Lowering just the soft limit allows it to be raised again
    // below.
    small.rlim_cur = good.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        LogCapture log;
        // AddCoins saves by itself, which is what runs into the limit.
        SaveData::Instance->AddCoins(1);
        EXPECT_GE(log.count(LogLevel::Error), 1u);
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(readText(savePath()), good);

    LogCapture log;
    restart();
    EXPECT_FALSE(log.contains(kWarning));
    // The old state comes back whole: 1234.5 without the added coin, and 2 components instead of
    // 202.
    EXPECT_EQ(SaveData::Instance->Dollars, 1234.5f);
    EXPECT_EQ(SaveData::Instance->Components.size(), 2u);
}

TEST_F(SaveSystemTest, DeleteProgressRemovesTheFile) {
    PB_SaveSystem::DeleteProgress(); // nothing there: nothing happens
    restart();
    ASSERT_TRUE(fs::exists(savePath()));
    PB_SaveSystem::DeleteProgress();
    EXPECT_FALSE(fs::exists(savePath()));
}

TEST_F(SaveSystemTest, UnwritableDataFolderIsLoggedNotFatal) {
    // A regular file where a parent folder is needed blocks creation even for root, whom
    // permission bits would not stop.
    writeText(dir_ / "file", "x");
    engine::DataFolder::setPath(dir_ / "file" / "sub");
    LogCapture log;
    restart();
    EXPECT_GE(log.count(LogLevel::Error), 1u);
    EXPECT_FALSE(log.contains("successfully")) << "nothing was created";
    EXPECT_TRUE(log.contains(LogLevel::Error, "Game save file could not be created at: "));
    ASSERT_TRUE(SaveData::Instance);
    // The save behind this call fails as well, but the change in memory stands.
    SaveData::Instance->AddGems(2);
    EXPECT_EQ(SaveData::Instance->Gems, 2);
}

// Writes fail beyond a few bytes while it lives, as on a full disk.
class FullDisk {
public:
    // The limit is process-wide and also hits the test's own writes, so tests prepare their files
    // first and keep this object in a narrow scope. At 16 bytes, no save record fits.
    FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Restores the limit on leaving the scope, however that happens. SIGXFSZ stays ignored, which
    // has no effect without a limit to exceed.
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

// A broken file that cannot be replaced: the reset is not reported as a successful load.
TEST_F(SaveSystemTest, FailedResetIsNotReportedAsLoaded) {
    // Written before the limit applies. The start then has to keep this file aside and report an
    // error, because no fresh save can be written.
    writeText(savePath(), "not json");
    LogCapture log;
    {
        FullDisk full;
        restart();
    }
    EXPECT_TRUE(log.contains(LogLevel::Warning, kWarning));
    EXPECT_FALSE(log.contains("successfully"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Game save file could not be loaded from: " + savePath()));
    EXPECT_EQ(readText(savePath() + ".bad"), "not json");
    // The failure leaves nothing behind that blocks later saves.
    EXPECT_TRUE(PB_SaveSystem::TrySaveProgress()) << "the disk has room again";
}

// A save file far beyond any real one (here a sparse 64 GB file) is handled like an unreadable one.
TEST_F(SaveSystemTest, HugeSaveFileIsKeptAsideAndReset) {
    int fd = ::open(savePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the 68,719,476,736 bytes take almost no disk space.
    // The off_t type is needed because the shift would overflow an int.
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
    ::close(fd);
    LogCapture log;
    restart();
    EXPECT_TRUE(log.contains(LogLevel::Warning, kWarning));
    EXPECT_TRUE(log.contains(LogLevel::Error, "too large"));
    // The full length shows that the file was kept whole, neither cut short nor replaced.
    EXPECT_EQ(fs::file_size(savePath() + ".bad"), std::uintmax_t{64} << 30);
    LogCapture again;
    restart();
    EXPECT_FALSE(again.contains(kWarning));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, Clang through __has_feature. The latter is tested
// in a nested #if because a compiler without it could not parse the combined condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A file within the size limit whose records need more memory than there is: the start resets
// like for any unreadable file instead of dying of an allocation failure.
TEST_F(SaveSystemTest, SaveThatOutgrowsMemoryResetsInsteadOfAborting) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory cannot live under an address-space limit";
    // 34 MB of text, well within the read limit; as parsed values several times that.
    std::string text = "{\"OldCoinRates\": [0";
    // Each round adds two bytes, so 17,000,000 rounds give the 34 MB.
    for (int i = 0; i < 17000000; ++i) text += ",0";
    text += "]}";
    writeText(savePath(), text);
    // Clearing keeps the buffer; shrinking gives it back. Otherwise the forked child would inherit
    // 34 MB of address space that counts towards its measured size.
    text.clear();
    text.shrink_to_fit();
    // Runs in a child process, so the memory limit and the exit leave the test process alone. The
    // limit is the child's current size plus 160 MiB: room for the text, but not for its parsed
    // form. Exit code 0 needs the warning, an empty record and a kept .bad file; a crash or an
    // abort counts as failure too.
    EXPECT_EXIT(
        {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{160} << 20);
            setrlimit(RLIMIT_AS, &limit);
            LogCapture log;
            restart();
            bool reset = log.contains(LogLevel::Warning, kWarning) && SaveData::Instance->Components.empty();
            std::exit(reset && fs::exists(savePath() + ".bad") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every broken file in turn is kept; the last few stay, and nothing deletes a folder.
TEST_F(SaveSystemTest, BrokenFilesKeptAsideRotateAndNeverDeleteAFolder) {
    // Each start moves the broken file to .bad and shifts the older ones up by one. Five rounds
    // fill .bad to .bad.3 with 5, 4, 3 and 2, and "broken 1" falls off the end.
    for (int i = 1; i <= 5; ++i) {
        writeText(savePath(), "broken " + std::to_string(i));
        restart();
    }
    EXPECT_EQ(readText(savePath() + ".bad"), "broken 5");
    EXPECT_EQ(readText(savePath() + ".bad.1"), "broken 4");
    EXPECT_EQ(readText(savePath() + ".bad.2"), "broken 3");
    EXPECT_EQ(readText(savePath() + ".bad.3"), "broken 2");
    EXPECT_FALSE(fs::exists(savePath() + ".bad.4"));

    // Folders in the way block the shift: they stay with what is in them, no older copy is
    // overwritten, and the new broken file is still kept under a name of its own.
    fs::remove(savePath() + ".bad.3");
    // The folders are not empty, so a plain remove or a rename onto them fails; losing one would
    // take a recursive delete.
    fs::create_directories(savePath() + ".bad.3/inside");
    fs::remove(savePath() + ".bad.2");
    fs::create_directories(savePath() + ".bad.2/inside");
    writeText(savePath(), "broken 6");
    restart();
    EXPECT_TRUE(fs::is_directory(savePath() + ".bad.3/inside"));
    EXPECT_TRUE(fs::is_directory(savePath() + ".bad.2/inside"));
    // With .bad.2 and .bad.3 blocked, nothing can shift, so "broken 5" and "broken 4" stay put and
    // the new file goes to .bad-1.
    EXPECT_EQ(readText(savePath() + ".bad"), "broken 5");
    EXPECT_EQ(readText(savePath() + ".bad.1"), "broken 4");
    EXPECT_EQ(readText(savePath() + ".bad-1"), "broken 6");
}

// Returns the id of a child that has ended and been waited for, so a temp file carrying it belongs
// to no running process.
pid_t deadPid() {
    pid_t child = ::fork();
    // _exit skips exit handlers and buffered output, which the child copied from the parent and
    // would otherwise run or print twice.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Matches ".tmp" anywhere in the name, so it also lists files the save system must leave alone.
// Sorted, because directory order is unspecified.
std::vector<std::string> tempFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Interrupted saves of earlier runs leave temp files: the next start and a failed save remove them.
TEST_F(SaveSystemTest, StaleTempFilesGoAtStartAndAfterAFailedSave) {
    // Puts a valid save in place first, so the later start has no other reason to warn.
    restart();
    const std::string dead = std::to_string(deadPid());
    writeText(dir_ / (".SavedGame.json.tmp" + dead + "-0"), "{ \"Dollars\": 1");
    writeText(dir_ / (".SavedGame.json.tmp" + dead + "-1"), "{");
    // Without the leading dot and the process id this is not a name the saves use, so clean-up has
    // to leave it.
    writeText(dir_ / "SavedGame.json.tmp", "not ours");
    LogCapture log;
    restart();
    EXPECT_FALSE(log.contains(kWarning));
    EXPECT_EQ(tempFiles(dir_), std::vector<std::string>{"SavedGame.json.tmp"});

    // Created after the start's clean-up, so only the failed save below can remove it.
    writeText(dir_ / (".SavedGame.json.tmp" + dead + "-2"), "{");
    {
        FullDisk full;
        EXPECT_FALSE(PB_SaveSystem::TrySaveProgress());
    }
    EXPECT_EQ(tempFiles(dir_), std::vector<std::string>{"SavedGame.json.tmp"});
}

// Each money operation saves by itself: a restart right after it keeps the change.
TEST_F(SaveSystemTest, EveryMoneyOperationSavesAtOnce) {
    struct Case {
        const char* name;
        // A pointer to the member function lets one loop body run all four operations.
        void (SaveData::*op)(int32_t);
        float dollars;
        int32_t gems;
    };
    const Case cases[] = {
        {"AddCoins", &SaveData::AddCoins, 5010, 0},
        {"RemoveCoins", &SaveData::RemoveCoins, 4990, 0},
        {"AddGems", &SaveData::AddGems, 5000, 10},
        {"RemoveGems", &SaveData::RemoveGems, 5000, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case the default 5000 dollars and 0 gems; otherwise results would add up from
        // case to case.
        PB_SaveSystem::DeleteProgress();
        restart();
        (SaveData::Instance.get()->*c.op)(10);
        restart();
        EXPECT_EQ(SaveData::Instance->Dollars, c.dollars);
        EXPECT_EQ(SaveData::Instance->Gems, c.gems);
    }
}

// A disk that accepts the bytes but fails to sync them: the save fails and the old file stays.
TEST_F(SaveSystemTest, FailedSyncFailsTheSaveAndKeepsTheOldFile) {
    restart();
    std::string good = readText(savePath());
    // The sync function is shared by the whole process. The destructor puts the real one back even
    // if the test ends early, or later tests would fail to save.
    struct SyncReset {
        ~SyncReset() { engine::setFileSyncFunction(nullptr); }
    } reset;
    // Acts like a failing fsync: sets errno and returns -1. It captures nothing, so it can be
    // passed as a plain function pointer.
    engine::setFileSyncFunction([](int) { return errno = EIO, -1; });
    // Assigned directly, since AddCoins would start a save of its own.
    SaveData::Instance->Dollars = 1;
    LogCapture log;
    EXPECT_FALSE(PB_SaveSystem::TrySaveProgress());
    EXPECT_TRUE(log.contains(LogLevel::Error, "Progress could not be saved"));
    engine::setFileSyncFunction(nullptr);
    EXPECT_EQ(readText(savePath()), good);
    // The failed save also has to remove the temp file it had already written.
    EXPECT_TRUE(tempFiles(dir_).empty());
}

// Saves asked for inside a batch wait for the outermost batch to end, then go out as one write
// of the record as it is by then; a batch nobody saved in writes nothing.
TEST_F(SaveSystemTest, BatchWritesOnceAtTheOutermostEnd) {
    restart();
    // Static because the counting function below captures nothing and so can reach only static or
    // global variables. It is set to zero separately, since a static keeps its value if the test
    // is repeated in the same process.
    static int syncs;
    syncs = 0;
    struct SyncReset {
        ~SyncReset() { engine::setFileSyncFunction(nullptr); }
    } reset;
    // Counts the call and still does the real sync. Installed after restart, so the save made at
    // start is not counted.
    engine::setFileSyncFunction([](int fd) { return ++syncs, ::fsync(fd); });
    std::string before = readText(savePath());
    {
        PB_SaveSystem::Batch outer;
        {
            PB_SaveSystem::Batch inner;
            SaveData::Instance->Dollars = 1;
            PB_SaveSystem::SaveProgress();
        }
        SaveData::Instance->Dollars = 2;
        PB_SaveSystem::SaveProgress();
        // The inner batch has ended with a save pending, yet nothing is written: only the end of
        // the outer one triggers the write.
        EXPECT_EQ(syncs, 0);
        EXPECT_EQ(readText(savePath()), before);
    }
    EXPECT_EQ(syncs, 2) << "one replace: the file and its folder";
    // Two saves were asked for, at 1 and at 2 dollars; the single write holds the later value.
    EXPECT_EQ(nlohmann::json::parse(readText(savePath()))["Dollars"], 2);
    { PB_SaveSystem::Batch idle; }
    EXPECT_EQ(syncs, 2);

    // TrySaveProgress reports a write, so it writes at once, and leaves the batch nothing to do.
    {
        PB_SaveSystem::Batch batch;
        SaveData::Instance->Dollars = 3;
        PB_SaveSystem::SaveProgress();
        EXPECT_TRUE(PB_SaveSystem::TrySaveProgress());
        // Two more syncs for the immediate write, 2 + 2 = 4. The count stays at 4 after the batch
        // ends, so the request made just before was settled by that write.
        EXPECT_EQ(syncs, 4);
    }
    EXPECT_EQ(syncs, 4);
    LogCapture log;
    restart();
    EXPECT_FALSE(log.contains(kWarning));
    EXPECT_EQ(SaveData::Instance->Dollars, 3);
}

} // namespace

/*
 * Feeds script lines to the loaded scene and judges every line by whether the runner counted an
 * error for it. SetUp prepares the data folder, the save, the calendar day and the notification
 * hook; a test then calls enterRoom itself, because the scene is not loaded until then. The
 * helpers stack up: run serves runAll and attachTo, those serve the buying, picking and placing
 * steps, and buildStarterRig strings the steps together. Notifications gather in `hud` until a
 * test clears it.
 */
#pragma once
// The real "GamePlay" scene on a manual clock, with a fresh save in a temp data folder, and a
// console that drives it with the same commands scripts use (aim, goto, buy, press ...).

#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/DataFolder.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/computer/GameContent.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GameCommands.h"
#include "game/gameplay/GamePlayScene.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/UIManager.h"
#include "game/rig/RigController.h"
#include "game/world/ComponentController.h"
#include "game/world/PlayerController.h"
#include "tests/engine/storage/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

// Reads the file afresh on each call, so a test sees what was really written and not the values in
// memory. A missing or empty file makes the parse throw, which fails the test.
inline nlohmann::json readSave() {
    std::ifstream in(PB_SaveSystem::GetSavePath(), std::ios::binary);
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

class GameRoom : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is redirected before the progress is loaded, so loading works on the test's
        // own folder.
        engine::DataFolder::setPath(data.path().string());
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
        // A fixed day keeps date texts predictable; tests compare them literally, as with
        // "1/1/2026".
        GameCalendar::SetFixedToday(GameCalendar::kHeadlessStart);
        UIManager::notificationEcho = [this](const std::string& text) { hud.push_back(text); };
    }
    // The hook is static and its lambda holds `this`, so it must be cleared before the fixture is
    // destroyed.
    void TearDown() override { UIManager::notificationEcho = nullptr; }

    /// Loads the scene and lets the room rebuild (0.5 s) and settle.
    void enterRoom(double seconds = 1.0) {
        // A fixed seed makes the random draws that follow repeat from run to run.
        engine::Random::seed(7);
        GamePlayScene::Register(engine.scenes());
        ASSERT_TRUE(run("scene GamePlay"));
        engine.runFor(seconds);
    }
    // Returns false instead of failing the test, so a test can also expect a command to be
    // refused.
    bool run(const std::string& line) {
        int before = runner.errorCount();
        runner.runLine(line, ++lineNumber);
        return runner.errorCount() == before;
    }
    // Stops at the first refused line and prints it. The assertion leaves only this function, so
    // the calling test goes on.
    void runAll(const std::vector<std::string>& lines) {
        for (const auto& l : lines) ASSERT_TRUE(run(l)) << l;
    }
    engine::GameObject* find(const std::string& name) { return engine.scenes().findByName(name).get(); }
    template <class T> T* findIn(const std::string& name) {
        engine::GameObject* o = find(name);
        return o ? o->getComponent<T>() : nullptr;
    }
    GameplayManager& gm() { return *GameplayManager::Instance(); }
    PlayerController& player() { return *gm().player; }
    SaveData& save() { return *SaveData::Instance; }
    // Matches a whole message exactly, among those received since `hud` was last cleared.
    bool hudSaid(const std::string& text) const { return std::find(hud.begin(), hud.end(), text) != hud.end(); }

    /// Buys, unboxes and (for racks) places or (for parts) attaches to `rack` the named product.
    void buyAndOpen(const std::string& product, int stockId) {
        runAll({"buy \"" + product + "\"", "goto \"Box #" + std::to_string(stockId) + "\"",
                "aim \"Box #" + std::to_string(stockId) + "\"", "press BoxOpenBtn", "wait 0.5"});
    }
    void pick(const std::string& object) {
        runAll({"goto \"" + object + "\"", "aim \"" + object + "\"", "press PickBtn", "wait 0.5"});
    }
    void placeOn(const std::string& slot, int n = 1) {
        // A number after the name picks among objects that share it: n = 2 gives "goto Table 2",
        // while n = 1 gives plain "goto Table".
        std::string nth = n == 1 ? "" : " " + std::to_string(n);
        runAll({"goto " + slot + nth, "aim " + slot + nth, "press PlaceRackBtn", "wait 1"});
    }
    // Expects the part to have been picked up already. The chain stops at the first refused
    // command.
    bool attachTo(const std::string& rack) {
        return run("goto \"" + rack + "\"") && run("aim \"" + rack + "\"") && run("press AttachBtn") && run("wait 0.5");
    }
    /// The starter rig of the catalogue, complete on the first table; returns the rack's name.
    std::string buildStarterRig(int firstStock = 0, int table = 1) {
        // List order fixes the stock numbers: with firstStock 0 the rack is #0, the motherboard #1
        // and the GPU #6.
        const char* parts[] = {"Basic Motherboard", "Bronze 500W Supply", "Dual Core CPU", "4GB RAM", "128GB SSD", "Entry GPU"};
        buyAndOpen("Open Frame Rack", firstStock);
        std::string rack = "Open Frame Rack #" + std::to_string(firstStock);
        pick(rack);
        placeOn("Table", table);
        for (int i = 0; i < 6; ++i) {
            buyAndOpen(parts[i], firstStock + 1 + i);
            pick(std::string(parts[i]) + " #" + std::to_string(firstStock + 1 + i));
            // EXPECT is needed here, since a fatal ASSERT cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(attachTo(rack)) << parts[i];
        }
        return rack;
    }

    // Members are built in this order and destroyed in reverse: the console and the runner refer
    // to the engine, so they must come after it.
    engine::test::TempFolder data;
    engine::LogCapture log;
    engine::Engine engine;
    engine::Console console{engine};
    engine::ScriptRunner runner{engine, console};
    std::vector<std::string> hud;
    int lineNumber = 0;

private:
    // Exists for its initializer, which registers the commands while the fixture is constructed.
    // It has to stay below `console`, which it uses.
    bool registered_ = [this] {
        GameCommands::Register(console);
        return true;
    }();
};

} // namespace gametest

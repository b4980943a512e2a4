// The two level examples of scripts/examples, run on the game's scenes as the executable runs
// them, one after the other on the same data folder: level 1 from the main menu to its win, then
// a miner bought in the character screen playing level 2.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Log.h"
#include "framework/levels/LevelScenes.h"
#include "framework/levels/PB_GameController.h"
#include "framework/screens/FrameworkScenes.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GameCommands.h"
#include "game/gameplay/GamePlayScene.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace {

// One start of the game on `folder`: the scenes, the console, the script; the "[level]" lines.
int play(const std::filesystem::path& folder, const char* script, std::vector<std::string>& lines) {
    hr_test::FrameworkWorld world(folder);
    FrameworkScenes::Register(world.scenes());
    LevelScenes::Register(world.scenes());
    GamePlayScene::Register(world.scenes());
    GameCalendar::SetFixedToday(GameCalendar::kHeadlessStart);
    PB_GameController::LevelEcho = [&](const std::string& t) { lines.push_back(t); };
    world.scenes().loadScene("SplashScreen");
    engine::Console console(world.engine());
    GameCommands::Register(console);
    engine::ScriptRunner runner(world.engine(), console, {.strict = true});
    const int rc = runner.runFile(std::string(HR_EXAMPLES_DIR) + "/" + script);
    PB_GameController::LevelEcho = nullptr;
    return rc;
}

nlohmann::json saved(const std::filesystem::path& folder) {
    std::ifstream in(folder / "SavedGame.json");
    return nlohmann::json::parse(in);
}

bool has(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(LevelScripts, LevelOneIsWonFromTheMenuAndABoughtMinerPlaysLevelTwo) {
    hr_test::FrameworkWorld folderOwner;
    folderOwner.keepFolder();
    const std::filesystem::path folder = folderOwner.folder();

    std::vector<std::string> first;
    ASSERT_EQ(play(folder, "level-one.txt", first), 0);
    EXPECT_TRUE(has(first, "Level 1 \"First rig\" started"));
    EXPECT_TRUE(has(first, "Objective 5 done"));
    EXPECT_TRUE(has(first, "Reward 1000 Coins"));
    nlohmann::json save = saved(folder);
    EXPECT_EQ(save["Level"], 2);
    EXPECT_EQ(save["Gems"], 3);
    EXPECT_FLOAT_EQ(save["Dollars"].get<float>(), 5000 - 3800 + 1000);

    std::vector<std::string> second;
    ASSERT_EQ(play(folder, "tycoon.txt", second), 0);
    EXPECT_TRUE(has(second, "Playing as Tycoon"));
    EXPECT_TRUE(has(second, "Level 2 \"First coins\" started"));
    EXPECT_TRUE(has(second, "Level 2 complete"));
    save = saved(folder);
    EXPECT_EQ(save["Level"], 3);
    EXPECT_EQ(save["Gems"], 6);
    EXPECT_EQ(save["PlayersData"][2]["isUnlocked"], true);
    std::filesystem::remove_all(folder);
}

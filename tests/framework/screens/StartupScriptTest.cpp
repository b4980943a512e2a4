// The example start-up script, run on the game's scenes as the executable runs it: from the
// splash through the menu and its settings, past the loading screen into the room.
#include <gtest/gtest.h>

#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Log.h"
#include "framework/save/SaveData.h"
#include "tests/framework/screens/ScreensWorld.h"

TEST(StartupScript, StartsAtTheSplashAndArrivesInTheRoom) {
    hr_test::ScreensWorld world;
    world.scenes().loadScene("SplashScreen"); // what the executable does at start
    engine::Console console(world.engine());
    engine::ScriptRunner runner(world.engine(), console, {.strict = true});
    engine::LogCapture log;
    EXPECT_EQ(runner.runFile(std::string(HR_EXAMPLES_DIR) + "/startup.txt"), 0);
    for (const auto& line : log.lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    EXPECT_TRUE(world.inScene("GamePlay"));
    EXPECT_EQ(world.gamePlayLoads, 1);
    // The script's last look at the bar, just before the room is let in.
    float lastFill = -1;
    const std::string key = "LoadingBarFill (active) fill=";
    for (const auto& line : log.lines())
        if (auto at = line.text.find(key); at != std::string::npos) lastFill = std::stof(line.text.substr(at + key.size()));
    EXPECT_GE(lastFill, 0.98f);
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_FLOAT_EQ(SaveData::Instance->MusicVolume, -12); // the settings saved on the way
    EXPECT_EQ(SaveData::Instance->GraphicsQuality, 1);
}

// The loading screen: the bar's two phases, activation once the load allows it, and the music
// switch that only the gameplay scene gets.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/screens/PB_LoadingScreen.h"
#include "tests/framework/screens/ScreensWorld.h"

namespace {

// Calls the static NextFill directly, with no world built, so a failing row points at the fill
// step and not at a scene.
TEST(LoadingBar, RisesTowardsTheLoadThenEasesToFull) {
    struct Case {
        const char* what;
        float fill, progress, dt, expected;
    };
    // The rows fit fill + (target - fill) * rate * dt with the factor capped at 1. Below 0.8 the
    // target is the load: 0.2 + (0.6 - 0.2) * 0.5 = 0.4. From 0.8 the target is 1 at rate 5: 0.8 +
    // 0.2 * 5 * 0.1 = 0.9, although that row's progress is just 0.3.
    const std::vector<Case> cases = {
        {"below 0.8 it follows the load", 0.2f, 0.6f, 0.5f, 0.4f},
        {"a long frame reaches the load, never past it", 0.2f, 0.6f, 3.0f, 0.6f},
        {"from 0.8 it eases at five times the rate", 0.8f, 0.3f, 0.1f, 0.9f},
        {"a frame of 0.2 s fills the bar in one step", 0.85f, 0.9f, 0.2f, 1.0f},
        {"a longer frame too", 0.8f, 0.9f, 0.5f, 1.0f},
        {"a full bar stays full", 1.0f, 0.9f, 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(PB_LoadingScreen::NextFill(c.fill, c.progress, c.dt), c.expected);
    }
}

TEST(LoadingBar, ALoadLingeringBetween08And09FillsTheBarFirstAndActivatesAt09) {
    float fill = 0;
    bool started = false;
    int activatedAt = -1;
    const float dt = 1.0f / 60;
    // The cap ends the loop if activation never comes; activatedAt then stays -1 and the check
    // after the loop fails.
    for (int frame = 0; frame < 2000 && activatedAt < 0; ++frame) {
        const float progress = frame < 600 ? 0.85f : 0.9f; // held back for 10 s
        // Read before the step, so the frame that carries the fill across 0.8 cannot activate yet.
        const bool easing = fill >= 0.8f;
        fill = PB_LoadingScreen::NextFill(fill, progress, dt);
        if (easing && PB_LoadingScreen::ShouldActivate(fill, progress, started)) {
            started = true;
            activatedAt = frame;
        }
        // Frame 599 is the last one held at 0.85. The fill has long passed 0.8 by then, so it must
        // have eased on to full without waiting for 0.9.
        if (frame == 599) {
            EXPECT_NEAR(fill, 1.0f, 1e-4f) << "the bar fills while the load lingers";
        }
    }
    EXPECT_EQ(activatedAt, 600);
    EXPECT_FALSE(PB_LoadingScreen::ShouldActivate(1.0f, 0.9f, true)) << "activation starts once";
}

class LoadingScreen : public ::testing::Test {
protected:
    hr_test::ScreensWorld world;
    PB_SFXController* sfx = nullptr;
    void SetUp() override {
        world.scenes().registerScene("Workshop", [](engine::Scene&) {});
        world.load("MainMenu"); // menu music and the framework objects, as in the game
        world.engine().runFor(0.5);
        sfx = PB_SFXController::Instance();
        ASSERT_NE(sfx, nullptr);
    }
    // Loads the loading screen with `target` as the next scene; returns the bar's fills per frame.
    std::vector<float> passTo(Scenes target) {
        // Has to be set before the load, because the loading screen takes its target from the
        // GameManager.
        GameManager::Instance().NextSceneToLoad = target;
        world.load("LoadingScreen");
        std::vector<float> fills;
        const std::string name(EnumName(target));
        // The wait gives up after 20 s and its result is dropped, so callers check for themselves
        // that the target was reached.
        world.engine().runUntil(
            [&] {
                // Once the target scene has replaced the loading screen the bar is no longer
                // found, and sampling stops by itself.
                if (auto bar = world.scenes().findByName("LoadingBarFill"))
                    fills.push_back(bar->getComponent<engine::Image>()->fillAmount());
                return world.inScene(name);
            },
            20);
        return fills;
    }
};

TEST_F(LoadingScreen, ToTheRoomSwitchesToGameplayMusic) {
    std::vector<float> fills = passTo(Scenes::GamePlay);
    ASSERT_TRUE(world.inScene("GamePlay"));
    EXPECT_EQ(world.gamePlayLoads, 1);
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills.front(), 0.0f);
    EXPECT_GE(fills.back(), 0.98f);
    for (std::size_t i = 1; i < fills.size(); ++i) EXPECT_GE(fills[i], fills[i - 1]);
    // Gives the music switch time to finish before the clip and the volume are compared with their
    // final values.
    world.engine().runFor(2.5);
    EXPECT_FALSE(sfx->Initialized);
    EXPECT_EQ(sfx->BGAudioSource->clip(), sfx->GamePlayMusic);
    EXPECT_FLOAT_EQ(sfx->BGAudioSource->volume(), sfx->GamePlayVolume);
}

TEST_F(LoadingScreen, ToAnotherSceneLeavesTheMusicAlone) {
    world.scenes().registerScene("LevelSelection", [](engine::Scene&) {});
    passTo(Scenes::LevelSelection);
    ASSERT_TRUE(world.inScene("LevelSelection"));
    // The same wait as in the gameplay test, so a late switch would show here too.
    world.engine().runFor(2.5);
    EXPECT_TRUE(sfx->Initialized);
    EXPECT_EQ(sfx->BGAudioSource->clip(), sfx->MenusMusic);
}

TEST_F(LoadingScreen, AnUnregisteredTargetIsAnErrorAndTheScreenStays) {
    // Capturing starts before the load so that an error logged while the screen starts up is
    // caught as well.
    engine::LogCapture log;
    GameManager::Instance().NextSceneToLoad = Scenes::PlayerSelection; // not registered here
    world.load("LoadingScreen");
    // Runs a fixed time instead of calling passTo, which would wait its full 20 s for a scene that
    // never comes.
    world.engine().runFor(6);
    EXPECT_TRUE(world.inScene("LoadingScreen"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "PlayerSelection"));
}

} // namespace

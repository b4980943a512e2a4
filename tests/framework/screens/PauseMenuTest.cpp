// The in-game pause menu as a gameplay scene instantiates it.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/core/PBSettings.h"
#include "framework/manager/GameManager.h"
#include "framework/screens/PB_PauseMenu.h"
#include "tests/framework/screens/ScreensWorld.h"

namespace {

// Looks the button up by name at the moment of the press. A missing object, an object without a
// Button and a press the button refuses all give false, so a caller's ASSERT_TRUE covers the three
// cases.
bool press(engine::SceneManager& scenes, const std::string& name) {
    engine::Handle<engine::GameObject> o = scenes.findByName(name);
    auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    return b && b->press();
}

// A stand-in room: a HUD with the pause menu from its template, and the settings panel.
struct PausedRoom : ::testing::Test {
    hr_test::ScreensWorld world;
    PB_PauseMenu* menu = nullptr;
    void SetUp() override {
        // The builder runs on each load of "Room", so a test that loads it again gets newly
        // instantiated panels.
        world.scenes().registerScene("Room", [](engine::Scene&) {
            engine::Resources::instantiate(FrameworkScenes::GameSettingsTemplate);
            engine::Resources::instantiate(FrameworkScenes::PauseMenuTemplate, engine::GameObject::create("HUD"));
        });
        world.load("Room");
        engine::Handle<engine::GameObject> o = world.scenes().findByName("PB_PauseMenu");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can count on the
        // menu being there.
        ASSERT_TRUE(o);
        menu = o->getComponent<PB_PauseMenu>();
        ASSERT_NE(menu, nullptr);
    }
    GameState state() { return GameManager::Instance().CurrentGameState; }
    // A hidden object is not found by name, so "not found" stands for "not shown" in these tests.
    bool shown(const char* name) { return static_cast<bool>(world.scenes().findByName(name)); }
};

} // namespace

// Walks one pause from start to end: pause, open and close the settings over it, resume. Each
// stage checks the manager's state and the engine's time scale together, since the two could drift
// apart.
TEST_F(PausedRoom, PausingHoldsTheGameThroughTheManagerAndResumingLetsItGo) {
    EXPECT_FALSE(shown("PauseMenu"));
    ASSERT_TRUE(press(world.scenes(), "PauseBtn"));
    EXPECT_EQ(state(), GameState::GamePaused);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetPauseTimeScale());
    EXPECT_TRUE(shown("PauseMenu"));
    EXPECT_FALSE(shown("PauseBtn"));
    // The labels come from the data asset.
    auto label = [&](const char* button) {
        // A missing button or "Label" child yields an empty string, so the comparison below fails
        // with a readable message instead of dereferencing an empty handle.
        engine::Handle<engine::GameObject> b = world.scenes().findByName(button);
        engine::Handle<engine::GameObject> l = b ? b->find("Label") : engine::Handle<engine::GameObject>{};
        return l ? l->getComponent<engine::Text>()->text() : std::string{};
    };
    EXPECT_EQ(label("ResumeBtn"), "Resume");
    EXPECT_EQ(label("PauseMainMenuBtn"), "Main menu");

    // The settings over the menu: closing them puts the default scale back, the menu holds on.
    ASSERT_TRUE(press(world.scenes(), "PauseSettingsBtn"));
    EXPECT_TRUE(shown("SettingsPanel"));
    PB_GameSettings::Instance()->CloseSettings();
    // The frame is needed: closing the settings has just set the default scale, and the menu gets
    // its turn to put the pause scale back during this step.
    world.engine().step(1.0 / 60);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetPauseTimeScale());
    EXPECT_EQ(state(), GameState::GamePaused);

    ASSERT_TRUE(press(world.scenes(), "ResumeBtn"));
    EXPECT_EQ(state(), GameState::GameResumed);
    // Resuming must restore the default scale as well as the state; otherwise the game would count
    // as resumed but still run at the pause scale.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
    EXPECT_FALSE(shown("PauseMenu"));
    EXPECT_TRUE(shown("PauseBtn"));
}

TEST_F(PausedRoom, TheMainMenuButtonLeavesUnpausedAndALeftSceneLeavesNoPauseBehind) {
    ASSERT_TRUE(press(world.scenes(), "PauseBtn"));
    ASSERT_TRUE(press(world.scenes(), "PauseMainMenuBtn"));
    // Checked straight after the press, before any frame runs, so the button itself must lift the
    // pause and not the scene change that follows.
    EXPECT_EQ(state(), GameState::GameResumed);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
    EXPECT_TRUE(world.reach("MainMenu"));

    // Paused, then the scene goes some other way: the next scene does not start paused.
    world.load("Room");
    ASSERT_TRUE(press(world.scenes(), "PauseBtn"));
    // No resume and no menu button here: leaving the scene is the one thing that can end this
    // pause.
    world.load("MainMenu");
    EXPECT_EQ(state(), GameState::GameResumed);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
}

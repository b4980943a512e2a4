// The level controller on the manual clock: objectives one by one, the level timer, win and loss
// with their panels and reasons, rewards by the time left, progress saved, scene loads.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"
#include "framework/save/SaveData.h"
#include "framework/screens/PB_PauseMenu.h"
#include "framework/store/PB_StoreManager.h"
#include "tests/framework/levels/LevelsWorld.h"

namespace {

std::string textOf(engine::SceneManager& s, const char* name) {
    engine::GameObject* o = s.findByName(name).get();
    engine::Text* t = o ? o->getComponent<engine::Text>() : nullptr;
    return t ? t->text() : std::string("<none>");
}

} // namespace

TEST(GameController, ObjectivesCompleteOneByOneUntilTheLevelIsWon) {
    hr_test::LevelsWorld world;
    PB_GameController& gc = world.play(1);
    GameManager& gm = GameManager::Instance();
    EXPECT_EQ(gc.currentLevel, 1);
    EXPECT_EQ(gc.TotalObjectives, 3);
    EXPECT_EQ(textOf(world.scenes(), "ObjectiveText"), "Step one");
    EXPECT_TRUE(world.shown("GameTimer"));
    EXPECT_EQ(textOf(world.scenes(), "TimerText"), "01:59"); // the timer ticks at once

    gm.ObjectiveComplete();
    EXPECT_EQ(textOf(world.scenes(), "ObjectiveText"), "Step two");
    EXPECT_EQ(gc.CompletedObjectives, 1);
    EXPECT_TRUE(gc.IsLevelRunning());
    gm.ObjectiveComplete();
    gm.ObjectiveComplete();
    EXPECT_FALSE(gc.IsLevelRunning());
    EXPECT_EQ(SaveData::Instance->Level, 2); // saved at once
    // The third report stores the new level immediately, but the panel waits for the catalogue's
    // GameWinDelay of 1 second, so it must still be absent here.
    EXPECT_FALSE(world.shown("LevelComplete"));
    world.engine().runFor(3);
    EXPECT_TRUE(world.shown("LevelComplete"));
    EXPECT_TRUE(world.shown("RewardsPanel"));
    EXPECT_FALSE(world.shown("GameComplete"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetPauseTimeScale());
    EXPECT_TRUE(world.echoedLine("Level 1 complete"));
    // A report after the win changes nothing: no second reward, no loss.
    const float paid = SaveData::Instance->Dollars;
    // The balance starts at 5000. Almost all of the time is left, so the coin reward adds to it.
    EXPECT_GT(paid, 5000);
    gm.ObjectiveComplete();
    gm.GameLoose(0);
    world.engine().runFor(3);
    EXPECT_EQ(SaveData::Instance->Level, 2);
    EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, paid);
    EXPECT_FALSE(world.shown("LevelFailed"));
}

TEST(GameController, TheTimerRunningOutLosesTheLevelWithItsReason) {
    hr_test::LevelsWorld world;
    PB_GameController& gc = world.play(1);
    GameManager::Instance().ObjectiveComplete();
    // The first tick has already brought 120 down to 119. Another 105 ticks leave 14, and the
    // extra half second keeps each check between two ticks instead of on one. After 13 more
    // seconds 1 is left, and the next second reaches 0 and loses the level.
    world.engine().runFor(105.5);
    EXPECT_EQ(textOf(world.scenes(), "TimerText"), "00:14");
    world.engine().runFor(13);
    EXPECT_NE(GameManager::Instance().CurrentGameState, GameState::GameLoose);
    world.engine().runFor(1);
    EXPECT_EQ(GameManager::Instance().CurrentGameState, GameState::GameLoose);
    EXPECT_EQ(textOf(world.scenes(), "TimerText"), "00:00");
    EXPECT_FALSE(gc.IsLevelRunning());
    // The reason appears as soon as the level is lost, while LevelFailed follows after the
    // GameLooseDelay of 1 second. That is why the engine runs on for 2.2 seconds before the next
    // check.
    EXPECT_TRUE(world.shown("ReasonPanel"));
    EXPECT_EQ(textOf(world.scenes(), "ReasonText"), "Time is up.");
    world.engine().runFor(2.2);
    EXPECT_TRUE(world.shown("LevelFailed"));
    EXPECT_FALSE(world.shown("RewardsPanel"));
    EXPECT_EQ(SaveData::Instance->Level, 1); // nothing unlocked, nothing paid
    EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 5000);
    EXPECT_TRUE(world.echoedLine("Level 1 failed: Time is up."));
    // A second loss only warns; a late objective does not turn it into a win.
    GameManager::Instance().GameLoose(1);
    GameManager::Instance().ObjectiveComplete();
    EXPECT_EQ(SaveData::Instance->Level, 1);
}

TEST(GameController, RewardsFollowTheTimeLeftAtTheEdgesOfEachCondition) {
    // 120 s level: conditions coins (0,49)=50 (50,74)=100 (75,100)=200; gems (0,100)=1 then (50,100)=3.
    struct Case {
        int secondsLeft;
        int coins;
        int gems;
    };
    // The ranges are percentages of the 120 seconds. 90 is exactly 75 %, the lower edge for 200
    // coins; 89 is about 74.2 % and earns 100; 60 is exactly 50 %; 59 is about 49.2 % and earns
    // 50. From 50 % up both gem ranges match, and the later one decides: 3 gems, not 1 and not the
    // sum of 4.
    for (Case c : {Case{120, 200, 3}, Case{90, 200, 3}, Case{89, 100, 3}, Case{60, 100, 3}, Case{59, 50, 1}, Case{1, 50, 1}}) {
        SCOPED_TRACE(c.secondsLeft);
        // Each row needs its own world, because the expected amounts count from 5000 dollars and
        // no gems.
        hr_test::LevelsWorld world;
        PB_GameController& gc = world.play(1);
        // The time left is set directly, and the three reports follow without running the engine,
        // so no tick can shift the percentage away from the edge under test.
        gc.LevelTime = c.secondsLeft;
        GameManager& gm = GameManager::Instance();
        gm.ObjectiveComplete();
        gm.ObjectiveComplete();
        gm.ObjectiveComplete();
        EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 5000.0f + float(c.coins));
        EXPECT_EQ(SaveData::Instance->Gems, c.gems);
        world.engine().runFor(2.2);
        // Each amount beside what it is (the test catalogue has no words for them: their types).
        std::vector<std::string> amounts, captions;
        // Texts in objects named "RewardsText" are amounts and all others count as captions.
        // Comparing whole lists also catches an extra entry or a changed order.
        for (engine::Text* t : world.scenes().findByName("RewardsPanel")->getComponentsInChildren<engine::Text>())
            (t->gameObject().name() == "RewardsText" ? amounts : captions).push_back(t->text());
        EXPECT_EQ(amounts, (std::vector<std::string>{std::to_string(c.coins), std::to_string(c.gems)}));
        EXPECT_EQ(captions, (std::vector<std::string>{"Coins", "Gems"}));
    }
}

TEST(GameController, TheLastPlayableLevelShowsGameCompleteAndNextGoesBack) {
    PBSettings::ResetInstance();
    hr_test::LevelsWorld world;
    // The limit is set before play() loads the scene, and the controller is then expected to carry
    // the same value.
    PBSettings::Instance().PlayableLevels = 2;
    SaveData::Instance.reset();
    PB_GameController& gc = world.play(2);
    EXPECT_EQ(gc.PlayableLevels, 2);
    // Level 2 has a single objective, so one report wins it.
    GameManager::Instance().ObjectiveComplete();
    world.engine().runFor(2.2);
    EXPECT_TRUE(world.shown("GameComplete"));
    EXPECT_FALSE(world.shown("LevelComplete"));
    EXPECT_TRUE(world.echoedLine("Game complete"));
    // There is no level after this one, so next leads to "MainMenu", the catalogue's
    // PreviousScene, and CurrentLevel stays at 2 instead of moving to 3.
    gc.LoadNextLevel();
    gc.LoadNextLevel(); // pressed twice: one load
    EXPECT_TRUE(world.engine().runUntil([&] { return world.inScene("MainMenu"); }, 5));
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
}

TEST(GameController, ALevelBeyondTheCatalogueIsPlayedAsTheLastOne) {
    hr_test::LevelsWorld world;
    // The capture must exist before play(), since the message is logged while the level is being
    // set up.
    engine::LogCapture log;
    PB_GameController& gc = world.play(12);
    // The catalogue holds two levels, so 12 becomes 2. Controller and GameManager must agree on
    // the corrected number, or the next load would start from 12 again.
    EXPECT_EQ(gc.currentLevel, 2);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
    EXPECT_TRUE(log.contains("Level 12 is not defined"));
}

TEST(GameController, NextLevelLoadsTheFollowingLevel) {
    hr_test::LevelsWorld world;
    PB_GameController& gc = world.play(1);
    for (int i = 0; i < 3; ++i) GameManager::Instance().ObjectiveComplete();
    world.engine().runFor(2.2);
    gc.LoadNextLevel();
    // The start line in the echo marks the moment the new level is up. Waiting for the scene name
    // would not help, because the old and the new level both live in "GamePlay".
    EXPECT_TRUE(world.engine().runUntil([&] { return world.echoedLine("Level 2 \"Last\" started"); }, 5));
    EXPECT_EQ(GameManager::Instance().SessionStartScene, Scenes::LoadingScreen);
    // The controller is looked up again because gc belongs to the scene that has just been
    // replaced.
    EXPECT_EQ(PB_GameController::Find()->currentLevel, 2);
}

TEST(GameController, SurvivalPlaysTheFreeRoomWithoutObjectivesOrTimer) {
    hr_test::LevelsWorld world;
    GameManager& gm = GameManager::Instance();
    // play() would set LevelMode, so the fields are filled in by hand here, before the load that
    // builds the controller.
    gm.CurrentGameMode = GameMode::SurvivalMode;
    gm.SessionStartScene = Scenes::MainMenu;
    world.load("GamePlay");
    PB_GameController* gc = PB_GameController::Find();
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(gc->IsSurvivalMode());
    EXPECT_EQ(gc->ActiveObjective(), nullptr);
    EXPECT_FALSE(world.shown("GameTimer"));
    EXPECT_FALSE(world.shown("ObjectivePanel"));
    world.engine().runFor(5);
    // With no timer to run out and no objective to complete, five seconds must leave the state
    // untouched.
    EXPECT_EQ(gm.CurrentGameState, GameState::None);
}

TEST(GameController, PauseAndResumeSetTheStateAndTheTimeScale) {
    hr_test::LevelsWorld world;
    PB_GameController& gc = world.play(1);
    gc.PauseGame();
    EXPECT_EQ(GameManager::Instance().CurrentGameState, GameState::GamePaused);
    // Both time scales are compared with PBSettings and not with literal numbers, so changing the
    // configured speeds does not break this test.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetPauseTimeScale());
    gc.ResumeGame();
    EXPECT_EQ(GameManager::Instance().CurrentGameState, GameState::GameResumed);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
}

TEST(GameController, TheRoomsStoreButtonOpensTheVirtualStoreWhenThereIsOne) {
    hr_test::LevelsWorld world;
    world.play(1);
    engine::LogCapture log;
    // Without a store manager the press itself still succeeds and only a message is logged. The
    // text is matched letter for letter, with its spelling.
    ASSERT_TRUE(world.scenes().findByName("GemStoreBtn")->getComponent<engine::Button>()->press());
    EXPECT_TRUE(log.contains("StoreManager Instace not found !"));
    PB_StoreManager::Create();
    // The same button works once a manager exists, so the manager has to be looked up at the press
    // and not when the room is built.
    ASSERT_TRUE(world.scenes().findByName("GemStoreBtn")->getComponent<engine::Button>()->press());
    EXPECT_TRUE(world.shown("StorePanel"));
}

TEST(GameController, ALevelReachedThroughTheLoadingScreenKeepsItsMusicAndTheMenuGetsItsOwnBack) {
    hr_test::LevelsWorld world;
    world.load("MainMenu");
    world.engine().runFor(1);
    // This pointer is used across all the scene loads below, so the sound controller has to
    // outlive the scenes.
    PB_SFXController* sfx = PB_SFXController::Instance();
    ASSERT_NE(sfx, nullptr);
    GameManager& gm = GameManager::Instance();
    gm.CurrentLevel = 1;
    gm.CurrentGameMode = GameMode::LevelMode;
    gm.SessionStartScene = Scenes::PlayerSelection;
    gm.NextSceneToLoad = Scenes::GamePlay;
    FadeSystem::Instance()->LoadScene("LoadingScreen");
    ASSERT_TRUE(world.engine().runUntil([&] { return world.inScene("GamePlay"); }, 20));
    // Four seconds in the level give a late music change time to show before the clip is compared.
    world.engine().runFor(4);
    EXPECT_EQ(sfx->BGAudioSource->clip(), sfx->GamePlayMusic);
    PB_GameController::Find()->LoadPreviousLevel();
    ASSERT_TRUE(world.engine().runUntil([&] { return world.inScene("MainMenu"); }, 10));
    world.engine().runFor(1);
    EXPECT_EQ(sfx->BGAudioSource->clip(), sfx->MenusMusic);
}

TEST(GameController, TheRoomsPauseMenuPausesThroughTheLevelAndOffersRestartAndHome) {
    // Gives false when the object is not found or the button does not accept the press. An object
    // that is found must carry a Button, as the component is used without a check.
    auto press = [](hr_test::LevelsWorld& w, const char* name) {
        engine::GameObject* o = w.scenes().findByName(name).get();
        return o && o->getComponent<engine::Button>()->press();
    };
    // findByName yields one object at most, so duplicates need a walk over the scene. The
    // comparison adds 1 for a matching name and 0 otherwise.
    auto count = [](hr_test::LevelsWorld& w, const char* name) {
        int n = 0;
        w.scenes().forEachObject(
            [&](engine::GameObject& o) {
                n += o.name() == name;
                return true;
            },
            true);
        return n;
    };
    {
        hr_test::LevelsWorld world;
        world.play(1);
        // The menu is attached to the level's HUD, so the level has to be loaded first.
        PB_PauseMenu::Create(world.scenes().findByName("HUD"));
        ASSERT_TRUE(press(world, "PauseBtn"));
        EXPECT_EQ(GameManager::Instance().CurrentGameState, GameState::GamePaused);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetPauseTimeScale());
        EXPECT_TRUE(world.shown("PauseMenu"));
        EXPECT_TRUE(world.shown("PauseRestartBtn"));
        EXPECT_TRUE(world.shown("PauseHomeBtn"));
        // The controller must adopt the menu created above as its own pause screen. The count of
        // one shows that pausing did not add a second one.
        EXPECT_EQ(PB_GameController::Find()->Interface.PauseScreen.get(), world.scenes().findByName("PauseMenu").get());
        EXPECT_EQ(count(world, "PauseMenu"), 1);

        ASSERT_TRUE(press(world, "ResumeBtn"));
        EXPECT_EQ(GameManager::Instance().CurrentGameState, GameState::GameResumed);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
        EXPECT_FALSE(world.shown("PauseMenu"));

        // Restart plays the same level again, at normal speed.
        world.echoed.clear();
        ASSERT_TRUE(press(world, "PauseBtn"));
        ASSERT_TRUE(press(world, "PauseRestartBtn"));
        // The echo list was emptied before the restart, so this line can only come from the new
        // start and not from the first play().
        EXPECT_TRUE(world.engine().runUntil([&] { return world.echoedLine("Level 1 \"First steps\" started"); }, 5));
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());

        // Home goes back to where the level was chosen from.
        PB_PauseMenu::Create(world.scenes().findByName("HUD"));
        // The restart built a new scene with a new HUD, which is why the menu was created again
        // before this press.
        ASSERT_TRUE(press(world, "PauseBtn"));
        ASSERT_TRUE(press(world, "PauseHomeBtn"));
        // Having no controller left means that the gameplay scene is gone. The check does not say
        // which scene took its place.
        EXPECT_TRUE(world.engine().runUntil([&] { return PB_GameController::Find() == nullptr; }, 5));
    }
    {
        // The free room keeps the plain menu.
        hr_test::LevelsWorld world;
        GameManager::Instance().CurrentGameMode = GameMode::SurvivalMode;
        GameManager::Instance().SessionStartScene = Scenes::MainMenu;
        world.load("GamePlay");
        PB_PauseMenu::Create(world.scenes().findByName("HUD"));
        ASSERT_TRUE(press(world, "PauseBtn"));
        EXPECT_TRUE(world.shown("PauseMenu"));
        // There is no chosen level to restart or to return from in survival mode, so the menu
        // offers neither button, but resuming must still restore the normal speed.
        EXPECT_FALSE(world.shown("PauseRestartBtn"));
        EXPECT_FALSE(world.shown("PauseHomeBtn"));
        ASSERT_TRUE(press(world, "ResumeBtn"));
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), PBSettings::GetDefaultTimeScale());
    }
}

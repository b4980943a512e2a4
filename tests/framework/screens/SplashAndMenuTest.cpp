// The splash screen and the main menu as the game builds them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/Files.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/screens/PB_MainMenu.h"
#include "framework/screens/PB_SplashScreen.h"
#include "framework/store/PB_StoreManager.h"
#include "tests/framework/screens/ScreensWorld.h"

using engine::LogCapture;

namespace {

bool press(engine::SceneManager& scenes, const std::string& name) {
    engine::Handle<engine::GameObject> o = scenes.findByName(name);
    auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    return b && b->press();
}

TEST(SplashScreen, WaitsOnRealTimeThenOpensTheMenuWithThePlayerListFilled) {
    hr_test::ScreensWorld world;
    world.load("SplashScreen");
    engine::Time::setTimeScale(0.01f); // a slowed game must not hold the splash
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_EQ(SaveData::Instance->PlayersData.size(), 3u);
    EXPECT_TRUE(SaveData::Instance->PlayersData[0].isUnlocked);
    EXPECT_FALSE(SaveData::Instance->PlayersData[1].isUnlocked);
    const std::string file = engine::readFile(world.folder() / "SavedGame.json").value_or("");
    EXPECT_NE(file.find("\"isUnlocked\": true"), std::string::npos) << file;
    EXPECT_EQ(engine::Time::targetFrameRate(), 60);
    EXPECT_TRUE(world.scenes().findByName("BrandLogo")->getComponent<engine::RawImage>()->texture());
    EXPECT_EQ(PB_SFXController::Instance()->SFXAudioSource->clip(), PB_SFXController::Instance()->SplashScreen);

    world.engine().runFor(2.8);
    EXPECT_TRUE(world.inScene("SplashScreen"));
    EXPECT_TRUE(world.reach("MainMenu", 1.5));
    EXPECT_EQ(GameManager::Instance().SessionStartScene, Scenes::SplashScreen);
    EXPECT_TRUE(PB_SFXController::Instance()->Initialized); // menu music
    EXPECT_EQ(PB_SFXController::Instance()->BGAudioSource->clip(), PB_SFXController::Instance()->MenusMusic);
}

TEST(SplashScreen, PlayerListIsBroughtUpToTheTotal) {
    struct Case {
        std::vector<bool> before;
        std::vector<bool> after;
    };
    const std::vector<Case> cases = {
        {{}, {true, false, false}},
        {{true}, {true, false, false}},
        {{false, true}, {false, true, false}},
        {{true, true, true, true, true}, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SaveData::CreateInstance();
        for (bool u : c.before) SaveData::Instance->PlayersData.emplace_back(u);
        PB_SplashScreen::FillPlayers(3);
        std::vector<bool> got;
        for (const PlayerData& p : SaveData::Instance->PlayersData) got.push_back(p.isUnlocked);
        EXPECT_EQ(got, c.after);
    }
    SaveData::Instance.reset();
}

class MainMenu : public ::testing::Test {
protected:
    hr_test::ScreensWorld world;
    PB_MainMenu* menu = nullptr;
    void open() {
        world.load("MainMenu");
        menu = world.scenes().findObjectOfType<PB_MainMenu>();
        ASSERT_NE(menu, nullptr);
        world.engine().runFor(0.5);
    }
};

TEST_F(MainMenu, ADoubleTapOnPlayStartsOneLoadAndOneCue) {
    open();
    ASSERT_TRUE(press(world.scenes(), "PlayBtn"));
    world.engine().step(0.02); // the cue is 0.06 s long
    const float cueTime = PB_SFXController::Instance()->SFXAudioSource->time();
    EXPECT_GT(cueTime, 0.0f);
    EXPECT_TRUE(press(world.scenes(), "PlayBtn"));                            // the button takes it; the menu ignores it
    EXPECT_GE(PB_SFXController::Instance()->SFXAudioSource->time(), cueTime); // not restarted
    EXPECT_TRUE(world.reach("LoadingScreen", 2));
    world.engine().runFor(1);
    EXPECT_EQ(world.loadingScreenLoads, 1);
    EXPECT_EQ(GameManager::Instance().NextSceneToLoad, Scenes::LevelSelection);
    EXPECT_EQ(GameManager::Instance().SessionStartScene, Scenes::MainMenu);
    EXPECT_EQ(GameManager::Instance().CurrentGameMode, GameMode::LevelMode);
}

TEST_F(MainMenu, WithoutTheLoadingScreenTheTargetLoadsDirectly) {
    open();
    menu->EnableLoadingScreen = false;
    menu->NextScene = Scenes::GamePlay;
    menu->PlayLevelsMode();
    EXPECT_TRUE(world.reach("GamePlay", 2));
    EXPECT_EQ(world.loadingScreenLoads, 0);
    EXPECT_EQ(world.gamePlayLoads, 1);
    EXPECT_EQ(GameManager::Instance().NextSceneToLoad, Scenes::SplashScreen); // untouched
}

TEST_F(MainMenu, ButtonsFollowThePlatformAndTheStage) {
    struct Case {
        Platforms platform;
        Stage stage;
        bool storeRateMore;
        bool reset;
        int reviews;
    };
    for (Case c : {Case{Platforms::Google, Stage::TESTING, true, true, 1}, Case{Platforms::UDP, Stage::TESTING, false, true, 0},
                   Case{Platforms::Apple, Stage::PRODUCTION, true, false, 1}}) {
        SCOPED_TRACE(int(c.platform));
        PBSettings::Instance().Platform = c.platform;
        PBSettings::Instance().ProjectStage = c.stage;
        engine::NativeServices::reset();
        open();
        auto active = [&](const char* n) { return world.scenes().findByName(n).get() != nullptr; };
        EXPECT_EQ(active("GameStore"), c.storeRateMore);
        EXPECT_EQ(active("RateUs"), c.storeRateMore);
        EXPECT_EQ(active("MoreGames"), c.storeRateMore);
        EXPECT_EQ(active("Reset"), c.reset);
        EXPECT_FALSE(active("ExitScreen"));
        EXPECT_FALSE(active("infoPanel"));
        EXPECT_TRUE(active("SurvivalButton"));
        EXPECT_FALSE(active("Facebook")); // links not fetched yet
        menu->RateGame();
        EXPECT_EQ(engine::NativeServices::headlessPlatform().reviewRequests(), c.reviews);
    }
}

TEST_F(MainMenu, StoreShareInfoAndExitScreen) {
    open();
    LogCapture log;
    ASSERT_TRUE(press(world.scenes(), "GameStore"));
    EXPECT_TRUE(world.scenes().findByName("StorePanel")); // the virtual store opens over the menu
    PB_StoreManager::Instance()->CloseStore();

    ASSERT_TRUE(press(world.scenes(), "ShareBtn"));
    const auto& shares = engine::NativeServices::headlessPlatform().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_NE(shares[0].text.find("\n Get this game now , It is awesome !"), std::string::npos);
    const engine::NativeAlert* alert = engine::NativeServices::platform().pendingDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Share Successfull");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"Ok"});

    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    EXPECT_TRUE(world.scenes().findByName("infoPanel"));
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    EXPECT_FALSE(world.scenes().findByName("infoPanel"));
    // The panel closes from inside too, and the settings never open on top of it.
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    ASSERT_TRUE(press(world.scenes(), "InfoCloseBtn"));
    EXPECT_FALSE(world.scenes().findByName("infoPanel"));
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    ASSERT_TRUE(press(world.scenes(), "SettingsBtn"));
    EXPECT_FALSE(world.scenes().findByName("infoPanel"));
    EXPECT_FALSE(menu->infoOpened);

    ASSERT_TRUE(press(world.scenes(), "ExitBtn"));
    EXPECT_TRUE(world.scenes().findByName("ExitScreen"));
    ASSERT_TRUE(press(world.scenes(), "ExitNoBtn"));
    EXPECT_FALSE(world.scenes().findByName("ExitScreen"));
}

TEST_F(MainMenu, ResetDropsAllProgressAndWritesAFreshSave) {
    open();
    SaveData::Instance->Dollars = 5000;
    SaveData::Instance->PlayersData = {PlayerData(true), PlayerData(true)};
    PB_SaveSystem::SaveProgress();
    auto old = SaveData::Instance;
    ASSERT_TRUE(press(world.scenes(), "Reset"));
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_NE(SaveData::Instance, old);
    EXPECT_EQ(SaveData::Instance->Dollars, SaveData().Dollars);
    EXPECT_TRUE(SaveData::Instance->PlayersData.empty());
    EXPECT_EQ(engine::readFile(world.folder() / "SavedGame.json").value_or(""), PB_SaveSystem::ToJson(*SaveData::Instance));
    EXPECT_TRUE(world.inScene("MainMenu"));
}

} // namespace

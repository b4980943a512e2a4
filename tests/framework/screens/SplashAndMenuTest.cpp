// The splash screen and the main menu as the game builds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/Files.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/screens/PB_MainMenu.h"
#include "framework/screens/PB_SplashScreen.h"
#include "framework/store/PB_StoreManager.h"
#include "tests/framework/screens/ScreensWorld.h"

using engine::LogCapture;

namespace {

// The result tells whether the button took the press, not whether the menu acted on it; the
// double-tap test relies on that difference.
bool press(engine::SceneManager& scenes, const std::string& name) {
    engine::Handle<engine::GameObject> o = scenes.findByName(name);
    auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    return b && b->press();
}

// Checks the work done at start-up (player list, save file, frame rate, logo, cue) right after the
// load, then lets real time run to see when the menu opens.
TEST(SplashScreen, WaitsOnRealTimeThenOpensTheMenuWithThePlayerListFilled) {
    hr_test::ScreensWorld world;
    world.load("SplashScreen");
    // At a hundredth of normal speed a wait counted in game time would last a hundred times longer
    // and overrun the limits below.
    engine::Time::setTimeScale(0.01f); // a slowed game must not hold the splash
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_EQ(SaveData::Instance->PlayersData.size(), 3u);
    EXPECT_TRUE(SaveData::Instance->PlayersData[0].isUnlocked);
    EXPECT_FALSE(SaveData::Instance->PlayersData[1].isUnlocked);
    // An unreadable file becomes an empty string, so the search below fails and prints what was
    // read.
    const std::string file = engine::readFile(world.folder() / "SavedGame.json").value_or("");
    EXPECT_NE(file.find("\"isUnlocked\": true"), std::string::npos) << file;
    EXPECT_EQ(engine::Time::targetFrameRate(), 60);
    EXPECT_TRUE(world.scenes().findByName("BrandLogo")->getComponent<engine::RawImage>()->texture());
    EXPECT_EQ(PB_SFXController::Instance()->SFXAudioSource->clip(), PB_SFXController::Instance()->SplashScreen);

    // Together the two waits bracket the splash: it must still be up after 2.8 s and gone within
    // another 1.5 s, so by 4.3 s at the latest.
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
    // The first player is unlocked only when the list starts empty. Existing entries keep their
    // state, even a locked first one; missing ones are added locked, as {false, true} becomes
    // {false, true, false}; and a list of five is not cut down to three.
    const std::vector<Case> cases = {
        {{}, {true, false, false}},
        {{true}, {true, false, false}},
        {{false, true}, {false, true, false}},
        {{true, true, true, true, true}, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        // A new instance for each row, so players added by the row before do not count towards the
        // total.
        SaveData::CreateInstance();
        for (bool u : c.before) SaveData::Instance->PlayersData.emplace_back(u);
        PB_SplashScreen::FillPlayers(3);
        std::vector<bool> got;
        for (const PlayerData& p : SaveData::Instance->PlayersData) got.push_back(p.isUnlocked);
        EXPECT_EQ(got, c.after);
    }
    // The instance is global; dropping it keeps this test's players out of the tests that follow.
    SaveData::Instance.reset();
}

class MainMenu : public ::testing::Test {
protected:
    hr_test::ScreensWorld world;
    PB_MainMenu* menu = nullptr;
    // A separate step instead of SetUp, so that a test can change the settings before the menu is
    // built. Each call loads the scene again and replaces the menu pointer, which must not be kept
    // across calls.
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
    // With the cue 0.06 s long, one step of 0.02 s leaves it still playing. A second press that
    // restarted it would send this position back towards zero.
    const float cueTime = PB_SFXController::Instance()->SFXAudioSource->time();
    EXPECT_GT(cueTime, 0.0f);
    EXPECT_TRUE(press(world.scenes(), "PlayBtn"));                            // the button takes it; the menu ignores it
    EXPECT_GE(PB_SFXController::Instance()->SFXAudioSource->time(), cueTime); // not restarted
    EXPECT_TRUE(world.reach("LoadingScreen", 2));
    // Runs on past the arrival so that a second load, had the second tap queued one, would be
    // counted.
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
    // Called directly after changing the fields, which shows that they are read when play is
    // chosen and not when the menu is built.
    menu->PlayLevelsMode();
    EXPECT_TRUE(world.reach("GamePlay", 2));
    EXPECT_EQ(world.loadingScreenLoads, 0);
    EXPECT_EQ(world.gamePlayLoads, 1);
    // The direct route leaves the loading screen's target alone, so it still holds the value it
    // had before.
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
    // UDP loses the store, rating and more-games buttons and asks for no review. The Reset button
    // depends on the stage instead: present in TESTING on both platforms tried, absent in
    // PRODUCTION.
    for (Case c : {Case{Platforms::Google, Stage::TESTING, true, true, 1}, Case{Platforms::UDP, Stage::TESTING, false, true, 0},
                   Case{Platforms::Apple, Stage::PRODUCTION, true, false, 1}}) {
        SCOPED_TRACE(int(c.platform));
        // Set before open, since the menu decides which buttons to show as it comes up.
        PBSettings::Instance().Platform = c.platform;
        PBSettings::Instance().ProjectStage = c.stage;
        // Clears the count of review requests, so each row's expected 0 or 1 does not include the
        // row before.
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
        // Called on the menu itself because on UDP there is no button to press; the request must
        // be held back there as well.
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
    // The headless platform records shares instead of sending them, so the text can be read back
    // here.
    const auto& shares = engine::NativeServices::headlessPlatform().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_NE(shares[0].text.find("\n Get this game now , It is awesome !"), std::string::npos);
    const engine::NativeAlert* alert = engine::NativeServices::platform().pendingDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Share Successfull");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"Ok"});

    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    EXPECT_TRUE(world.scenes().findByName("infoPanel"));
    // The same button toggles the panel, so this second press closes what the first one opened.
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    EXPECT_FALSE(world.scenes().findByName("infoPanel"));
    // The panel closes from inside too, and the settings never open on top of it.
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    ASSERT_TRUE(press(world.scenes(), "InfoCloseBtn"));
    EXPECT_FALSE(world.scenes().findByName("infoPanel"));
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    ASSERT_TRUE(press(world.scenes(), "SettingsBtn"));
    EXPECT_FALSE(world.scenes().findByName("infoPanel"));
    // The flag has to follow the panel: if it stayed true, the next press of the info button would
    // try to close a panel that is already gone.
    EXPECT_FALSE(menu->infoOpened);

    ASSERT_TRUE(press(world.scenes(), "ExitBtn"));
    EXPECT_TRUE(world.scenes().findByName("ExitScreen"));
    ASSERT_TRUE(press(world.scenes(), "ExitNoBtn"));
    EXPECT_FALSE(world.scenes().findByName("ExitScreen"));
}

TEST_F(MainMenu, IsATitleScreenThePictureOfTheRoomUnderTheTitleAndTheButtonsCard) {
    open();
    engine::Handle<engine::GameObject> backdrop = world.scenes().findByName("Backdrop");
    ASSERT_TRUE(backdrop);
    const auto* raw = backdrop->getComponent<engine::RawImage>();
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->texture());
    EXPECT_GT(raw->texture()->width, raw->texture()->height);
    // Cover scales the picture until it fills the whole area, cropping the excess, so no window
    // shape leaves bare strips.
    EXPECT_EQ(raw->scaleMode(), engine::RawImage::ScaleMode::Cover);
    const auto* title = world.scenes().findByName("GameTitle")->getComponent<engine::Text>();
    EXPECT_EQ(title->text(), "HASHROOM");
    EXPECT_GE(title->fontSize(), 34);
    EXPECT_TRUE(title->centred());

    engine::UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(std::string(HR_ASSETS_DIR) + "/desktop/ui_layout.json"));
    // From 4:3 to 21:9, because a layout that holds at one shape can overlap or drift off centre
    // at another.
    for (float aspect : {4.0f / 3.0f, 16.0f / 9.0f, 21.0f / 9.0f}) {
        SCOPED_TRACE(aspect);
        layout.build(world.scenes(), aspect);
        // The picture covers the window under everything; the title stands over the card.
        EXPECT_EQ(layout.rectOf("Backdrop"), (engine::Rect{0, 0, layout.canvasSize().x, layout.canvasSize().y}));
        // Asks what a click in the middle of the button would hit, which fails if the title, the
        // card or the picture lay over it.
        EXPECT_EQ(layout.hitTest(layout.rectOf("PlayBtn")->center())->name(), "PlayBtn");
        const engine::Rect titleRect = *layout.rectOf("GameTitle"), card = *layout.rectOf("MenuCard");
        // Y grows upwards, so the title's lower edge must lie at or above the card's upper edge.
        EXPECT_GE(titleRect.y, card.y + card.height);
        EXPECT_NEAR(titleRect.center().x, layout.canvasSize().x / 2, 0.5f);
        // Starts at the element count, so if no Backdrop turns up the loop below runs over all the
        // elements and fails at the first that is not the Canvas.
        std::size_t first = layout.elements().size();
        for (std::size_t i = 0; i < layout.elements().size(); ++i)
            if (layout.elements()[i].object && layout.elements()[i].object->name() == "Backdrop") first = i;
        for (std::size_t i = 0; i < first; ++i) EXPECT_EQ(layout.elements()[i].object->name(), "Canvas");
    }
    // The info and exit panels take the card's place while they show.
    ASSERT_TRUE(press(world.scenes(), "InfoBtn"));
    layout.build(world.scenes(), 16.0f / 9.0f);
    // A hidden button gets no rectangle at all, so an empty result here means it is neither drawn
    // nor clickable.
    EXPECT_FALSE(layout.rectOf("PlayBtn"));
    EXPECT_TRUE(layout.rectOf("InfoCloseBtn"));
    EXPECT_TRUE(layout.rectOf("GameTitle"));
}

TEST(MainMenuBackdrop, AMissingPictureLeavesAPlainPageAndAWorkingMenu) {
    // The game's assets with the menu's picture pointing nowhere.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "hr_menu_backdrop_test";
    std::filesystem::remove_all(root);
    // The whole asset tree is copied, because the menu still needs all its other data to open and
    // work.
    std::filesystem::copy(HR_ASSETS_DIR, root, std::filesystem::copy_options::recursive);
    const std::filesystem::path screens = root / "PelworthStudio/Screens/Screens.json";
    std::string text = engine::readFile(screens).value_or("");
    const std::string from = "\"framework/MenuBackdrop\"";
    // Guards the replace below, which would throw on npos if the asset no longer named this
    // picture.
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "\"framework/NoSuchPicture\"");
    std::ofstream(screens, std::ios::trunc) << text;
    // Has to come before the world is created, so that everything it loads is read from the
    // altered copy.
    engine::Resources::setRoot(root);
    {
        // The inner scope ends the world before the root is put back and the copied folder is
        // deleted.
        hr_test::ScreensWorld world;
        LogCapture log;
        world.load("MainMenu");
        world.engine().runFor(0.5);
        EXPECT_FALSE(world.scenes().findByName("Backdrop"));
        EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "no backdrop picture at \"framework/NoSuchPicture\""));
        EXPECT_TRUE(press(world.scenes(), "PlayBtn"));
        EXPECT_TRUE(world.reach("LoadingScreen", 2));
    }
    engine::Resources::setRoot(HR_ASSETS_DIR);
    std::filesystem::remove_all(root);
}

TEST_F(MainMenu, ResetDropsAllProgressAndWritesAFreshSave) {
    open();
    SaveData::Instance->Dollars = 5000;
    // Values unlike a new save's, written to disk as well, so that both the object in memory and
    // the file must change for the reset to pass.
    SaveData::Instance->PlayersData = {PlayerData(true), PlayerData(true)};
    PB_SaveSystem::SaveProgress();
    // Holding the old instance keeps it alive, so the new one cannot land at the same address and
    // the comparison below means something.
    auto old = SaveData::Instance;
    ASSERT_TRUE(press(world.scenes(), "Reset"));
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_NE(SaveData::Instance, old);
    EXPECT_EQ(SaveData::Instance->Dollars, SaveData().Dollars);
    // The reset leaves the list empty; in these tests it is the splash screen that fills it.
    EXPECT_TRUE(SaveData::Instance->PlayersData.empty());
    // Comparing the file with the serialised instance shows that the reset saved at once, without
    // waiting for a later save.
    EXPECT_EQ(engine::readFile(world.folder() / "SavedGame.json").value_or(""), PB_SaveSystem::ToJson(*SaveData::Instance));
    EXPECT_TRUE(world.inScene("MainMenu"));
}

} // namespace

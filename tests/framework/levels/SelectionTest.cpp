// The level grid and the character screen as the game builds them from its data: locks by
// progress, the initial choice, characters unlocked by level or bought with coins, and where
// their buttons lead.
#include <gtest/gtest.h>

#include <set>

#include "engine/native/HeadlessPlatform.h"
#include "engine/native/NativeServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/core/PBSettings.h"
#include "framework/levels/LevelScenes.h"
#include "framework/levels/PB_LevelSelection.h"
#include "framework/levels/PB_PlayerSelection.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "framework/screens/FrameworkScenes.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace {

// Checks the level grid and the character screen against a prepared save: a test writes progress
// and coins with saved(), loads a screen, presses buttons by name, then reads labels,
// GameManager's choices and the save. saved() has to come before load(), so that the screen is
// built from those values. Presses go straight to the Button, without pointer or layout, and
// reach() runs the engine until a transition has arrived. GamePlay only counts its loads, which
// shows the handover without building a room.
class Screens : public hr_test::FrameworkWorld {
public:
    int gamePlayLoads = 0;
    Screens() {
        FrameworkScenes::Register(scenes());
        LevelScenes::Register(scenes());
        // The builder keeps `this`, which stays valid because the base class cannot be copied.
        scenes().registerScene("GamePlay", [this](engine::Scene&) { ++gamePlayLoads; });
    }
    // The save the screen finds: progress and coins.
    void saved(int level, float dollars, bool unlockLevels = false) {
        // Loading comes before the fields are set, so it cannot replace them. The final
        // SaveProgress makes the file agree with the values in memory.
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
        SaveData::Instance->Level = level;
        SaveData::Instance->Dollars = dollars;
        SaveData::Instance->UnlockLevels = unlockLevels;
        PB_SaveSystem::SaveProgress();
    }
    // Null when there is no such object and also when it has no Button. The purchase test reads
    // null as "not on offer".
    engine::Button* button(const std::string& name) {
        engine::GameObject* o = scenes().findByName(name).get();
        return o ? o->getComponent<engine::Button>() : nullptr;
    }
    // False for a missing button as well as for one that refuses the press, so ASSERT_TRUE on it
    // covers both.
    bool press(const std::string& name) {
        engine::Button* b = button(name);
        return b && b->press();
    }
    std::string text(const std::string& name) {
        engine::GameObject* o = scenes().findByName(name).get();
        engine::Text* t = o ? o->getComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    // Needed after presses that change scene, since the new scene is not there in the same frame.
    // Returns as soon as it is active, or false after 15 seconds of engine time.
    bool reach(const std::string& name) {
        return engine().runUntil([&] { return inScene(name); }, 15);
    }
};

} // namespace

TEST(LevelSelection, LevelsBeyondProgressAreLockedAndTheReachedOneIsChosen) {
    // The saved level, the unlock-all switch and the number of playable levels, followed by the
    // last level that should be open and the one chosen at first.
    struct Case {
        int saved;
        bool unlockLevels;
        int playable;
        int lastOpen;
        int chosen;
    };
    // Progress is capped by the playable levels: 12 saved with 10 playable opens and chooses level
    // 10. The switch opens all playable levels but leaves the choice alone: with 1 saved and 8
    // playable, 1 to 8 are open and 1 is chosen.
    for (Case c : {Case{3, false, 10, 3, 3}, Case{12, false, 10, 10, 10}, Case{1, true, 8, 8, 1}, Case{1, false, 10, 1, 1}}) {
        SCOPED_TRACE(c.saved);
        Screens world;
        // Set after the world is made, because its constructor resets the settings, and before the
        // screen is loaded.
        PBSettings::Instance().PlayableLevels = c.playable;
        world.saved(c.saved, 5000, c.unlockLevels);
        world.load("LevelSelection");
        auto* screen = world.scenes().findObjectOfType<PB_LevelSelection>();
        ASSERT_NE(screen, nullptr);
        // The grid has ten buttons even when only 8 levels are playable; those beyond are locked,
        // not left out.
        ASSERT_EQ(screen->LevelButtons.size(), 10u); // the catalogue's ten levels
        for (int level = 1; level <= 10; ++level) {
            SCOPED_TRACE(level);
            engine::Button* b = world.button(std::to_string(level));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->isInteractable(), level <= c.lastOpen);
        }
        EXPECT_EQ(GameManager::Instance().CurrentLevel, c.chosen);
        // The highlight hangs under the chosen level's button. Levels count from 1 and the list
        // from 0, so level 3 is entry 2.
        EXPECT_EQ(screen->HighlightState->parent().get(), &screen->LevelButtons[c.chosen - 1]->gameObject());
        EXPECT_NE(world.text("InfoText").find(':'), std::string::npos);
        // With 3 open this presses the locked "4". With all ten open there is no "11", and press()
        // is false because the button is missing.
        EXPECT_FALSE(world.press(std::to_string(c.lastOpen + 1))); // a locked level cannot be picked
        EXPECT_EQ(GameManager::Instance().CurrentLevel, c.chosen);
        PBSettings::ResetInstance();
    }
}

TEST(LevelSelection, APickedLevelGoesOnToTheCharacters) {
    Screens world;
    // Level 4 is the first choice with this save, so a CurrentLevel of 2 can only come from the
    // press below.
    world.saved(4, 5000);
    world.load("LevelSelection");
    ASSERT_TRUE(world.press("2"));
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
    ASSERT_TRUE(world.press("NextBtn"));
    EXPECT_TRUE(world.press("NextBtn")); // taken by the button, ignored by the screen
    EXPECT_TRUE(world.reach("PlayerSelection"));
    // The screen that was left is noted as the session's start scene.
    EXPECT_EQ(GameManager::Instance().SessionStartScene, Scenes::LevelSelection);
}

TEST(PlayerSelection, CharactersUnlockByLevelOrForExactlyTheirPrice) {
    // `buyable` means the purchase button is offered, which does not depend on the coins at hand;
    // `boughtIfPressed` tells whether they are enough.
    struct Case {
        const char* name;
        int level;
        float dollars;
        bool openAtStart;
        bool buyable;
        bool boughtIfPressed;
    };
    // Technician: from level 4. Tycoon: 2000 coins.
    for (Case c : {Case{"Rookie", 1, 0, true, false, false}, Case{"Technician", 3, 5000, false, false, false},
                   Case{"Technician", 4, 5000, true, false, false}, Case{"Tycoon", 1, 2000, false, true, true},
                   Case{"Tycoon", 1, 1999, false, true, false}}) {
        // The coins are part of the trace because names repeat: Tycoon runs with exactly his price
        // and with one coin less.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.dollars));
        Screens world;
        world.saved(c.level, c.dollars);
        world.load("PlayerSelection");
        ASSERT_TRUE(world.press(c.name));
        EXPECT_EQ(world.text("PlayerName"), c.name);
        EXPECT_EQ(world.button("PlayLevel")->interactable(), c.openAtStart);
        // Technician has no purchase button even with 5000 coins, so level 3 keeps him locked
        // however rich the player is.
        EXPECT_EQ(world.button("PurchaseButton_Virtual") != nullptr, c.buyable);
        if (!c.buyable) continue;
        EXPECT_EQ(world.text("PurchaseAmount_Virtual"), "2000");
        ASSERT_TRUE(world.press("PurchaseButton_Virtual"));
        // The platform holds the alert as pending, so its text can be read without anyone
        // answering it.
        const engine::NativeAlert* alert = engine::NativeServices::platform().pendingDialog();
        ASSERT_NE(alert, nullptr);
        if (c.boughtIfPressed) {
            EXPECT_EQ(alert->title, "Player Unlocked");
            EXPECT_EQ(alert->message, "You have unlocked Tycoon.");
            // Exactly 2000 coins are enough and leave 0. The label, the play button and the
            // purchase button have already changed while the alert is still open.
            EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 0);
            EXPECT_EQ(world.text("CoinsAmount"), "0");
            EXPECT_TRUE(world.button("PlayLevel")->interactable());
            EXPECT_EQ(world.button("PurchaseButton_Virtual"), nullptr);
        } else {
            EXPECT_EQ(alert->title, "Purchase Failed");
            EXPECT_EQ(alert->message, "You need 2000 coins to buy this item.");
            // A refused purchase takes no coins.
            EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, 1999);
            EXPECT_FALSE(world.button("PlayLevel")->interactable());
        }
        // Written at once: a fresh start reads the same.
        const float dollars = SaveData::Instance->Dollars;
        // Entry 2 is Tycoon, counted from 0. at() throws if the save holds fewer than three
        // characters.
        const bool unlocked = SaveData::Instance->PlayersData.at(2).isUnlocked;
        // Drops the save in memory, which is why both values were copied first. What is compared
        // below comes from the file.
        SaveData::Instance.reset();
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
        EXPECT_FLOAT_EQ(SaveData::Instance->Dollars, dollars);
        EXPECT_EQ(SaveData::Instance->PlayersData.at(2).isUnlocked, c.boughtIfPressed);
        EXPECT_EQ(unlocked, c.boughtIfPressed);
    }
}

TEST(PlayerSelection, TheAttributeBarsShowTheCharacter) {
    Screens world;
    // Level 1 leaves Technician locked, so this also shows that a locked character can be looked
    // at and does not disable the arrows.
    world.saved(1, 5000);
    world.load("PlayerSelection");
    ASSERT_TRUE(world.press("Technician"));
    auto* screen = world.scenes().findObjectOfType<PB_PlayerSelection>();
    ASSERT_EQ(screen->SelectionUI.AtrributeFillBars.size(), 3u);
    EXPECT_FLOAT_EQ(screen->SelectionUI.AtrributeFillBars[0]->fillAmount(), 0.85f);
    EXPECT_TRUE(world.button("NextPlayer")->interactable());
    EXPECT_TRUE(world.button("PreviousPlayer")->interactable());
}

TEST(PlayerSelection, EveryCharacterShowsItsPortraitInProportion) {
    Screens world;
    world.saved(1, 5000);
    world.load("PlayerSelection");
    auto* screen = world.scenes().findObjectOfType<PB_PlayerSelection>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Players.size(), 3u);
    for (const PlayerAttributes& p : screen->Players) {
        SCOPED_TRACE(p.PlayerName);
        auto* image = p.PlayerObject ? p.PlayerObject->getComponent<engine::Image>() : nullptr;
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->preserveAspect());
        std::shared_ptr<engine::Texture> picture = image->sprite();
        ASSERT_NE(picture, nullptr) << "no portrait loaded: the screen would draw a flat bar";
        ASSERT_GT(picture->width, 0);
        // Four bytes per pixel: 200 by 300 needs 240000. The size is asserted first because the
        // reads below index straight into the buffer.
        ASSERT_EQ(picture->rgba.size(), std::size_t(picture->width) * std::size_t(picture->height) * 4);
        // A picture, not a filled box: an opaque middle and many colours.
        const std::size_t middle = (std::size_t(picture->height / 2) * std::size_t(picture->width) +
                                    std::size_t(picture->width / 2)) *
                                   4;
        // Offset 3 in a pixel is its alpha. In a 4 by 4 picture the middle pixel starts at (2 * 4
        // + 2) * 4 = 40, so byte 43 is read.
        EXPECT_EQ(picture->rgba[middle + 3], 255);
        std::set<uint32_t> colours;
        // Each pixel's red, green and blue are packed into one number. Alpha is left out, so one
        // colour at two opacities counts once.
        for (std::size_t i = 0; i + 3 < picture->rgba.size(); i += 4)
            colours.insert(uint32_t(picture->rgba[i]) << 16 | uint32_t(picture->rgba[i + 1]) << 8 | picture->rgba[i + 2]);
        EXPECT_GT(colours.size(), 20u);
    }
}

TEST(PlayerSelection, PlayHandsTheCharacterToTheRoom) {
    Screens world;
    world.saved(1, 5000);
    GameManager::Instance().CurrentGameMode = GameMode::LevelMode;
    world.load("PlayerSelection");
    ASSERT_TRUE(world.press("PlayLevel"));
    EXPECT_TRUE(world.reach("LoadingScreen"));
    // The loading screen comes in between; the scene it goes on to is already set here.
    EXPECT_EQ(GameManager::Instance().NextSceneToLoad, Scenes::GamePlay);
    // Players are numbered from 1. Nobody was picked, so this is the initial choice, the first
    // character.
    EXPECT_EQ(GameManager::Instance().CurrentPlayer, 1);
    EXPECT_EQ(GameManager::Instance().SessionStartScene, Scenes::PlayerSelection);
    EXPECT_TRUE(world.reach("GamePlay"));
    // Exactly one load: a second would mean the handover ran twice.
    EXPECT_EQ(world.gamePlayLoads, 1);
}

TEST(PlayerSelection, BackGoesToTheLevelsInLevelModeAndToTheMenuInSurvival) {
    struct Case {
        GameMode mode;
        const char* target;
    };
    for (Case c : {Case{GameMode::LevelMode, "LevelSelection"}, Case{GameMode::SurvivalMode, "MainMenu"}}) {
        SCOPED_TRACE(c.target);
        Screens world;
        world.saved(1, 5000);
        // Set after the world is made, since its constructor resets GameManager, and before the
        // press on Back that depends on it.
        GameManager::Instance().CurrentGameMode = c.mode;
        world.load("PlayerSelection");
        ASSERT_TRUE(world.press("BackBtn"));
        EXPECT_TRUE(world.reach(c.target));
    }
}

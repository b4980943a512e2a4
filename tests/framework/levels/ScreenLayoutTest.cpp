// The framework's screens as the player meets them at three window sizes: splash, menu,
// settings, info, store, level and character selection. A fault names the screen and the
// element.
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiLayoutCheck.h"
#include "framework/levels/LevelScenes.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "framework/screens/FrameworkScenes.h"
#include "framework/screens/PB_PauseMenu.h"
#include "mediation/ConsentDialogueTemplate.h"
#include "tests/engine/ui/ScreenProbe.h"
#include "tests/framework/levels/LevelsWorld.h"
#include "tests/framework/manager/FrameworkWorld.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Opens each screen in a fresh world, lets the engine run until it has settled, and collects the
// layout faults a probe reports; a test passes when that list stays empty. Screens adds the
// framework and level scenes to a FrameworkWorld and owns the probe, while the tests of a played
// level use LevelsWorld instead. Screens behind the menu are reached by clicks through the layout,
// so each step starts where the one before it ended. The last test builds a UiLayout itself to
// compare rectangles, colours and parents.
class Screens : public hr_test::FrameworkWorld {
public:
    Screens() {
        FrameworkScenes::Register(scenes());
        LevelScenes::Register(scenes());
        // GamePlay gets a builder that does nothing, so the name is known to the scene manager
        // without a room being built.
        scenes().registerScene("GamePlay", [](engine::Scene&) {});
        // EXPECT, because gtest's fatal ASSERT macros cannot be used in a constructor; a failed
        // load is recorded and the test carries on.
        EXPECT_TRUE(probe.load());
    }
    // `screen` is only the label that goes with the faults, such as "menu after info". What gets
    // probed is whatever the scenes show at that moment.
    std::vector<std::string> faults(const std::string& screen) { return probe.faults(scenes(), screen); }
    /// A click where the player sees `name`, handed on by the layout.
    ::testing::AssertionResult click(const std::string& name) {
        ::testing::AssertionResult r = probe.click(scenes(), name);
        // Only a click that landed gets 0.3 s for its effect to show. A failed one goes back
        // unchanged, so the caller can print its message.
        if (r) engine().runFor(0.3);
        return r;
    }
    hr_test::ScreenProbe probe;
};

} // namespace

TEST(ScreenLayout, EveryFrameworkScreenTakesItsClicksFitsAndReads) {
    Screens world;
    // The screens are loaded directly, so the test sets up the save itself before the first one
    // opens. The world's data folder is new and holds no earlier progress.
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
    std::vector<std::string> all;
    // Faults are gathered rather than asserted one by one, so a single run reports those of all
    // the screens it reached.
    auto add = [&](const std::string& screen) {
        for (auto& f : world.faults(screen)) all.push_back(f);
    };
    world.load("SplashScreen");
    add("splash");
    world.load("MainMenu");
    world.engine().runFor(0.5);
    add("menu");
    // A label and the clicks that lead there from the screen of the step before. Opening and
    // closing steps alternate, so the menu is probed again after each panel.
    struct Step {
        const char* screen;
        std::vector<std::string> clicks;
    };
    const Step steps[] = {
        {"info", {"InfoBtn"}},         {"menu after info", {"InfoCloseBtn"}},
        {"settings", {"SettingsBtn"}}, {"menu after settings", {"DiscardSettingsBtn"}},
        {"store", {"GameStore"}},      {"menu after the store", {"CloseStoreBtn"}},
    };
    for (const Step& step : steps) {
        bool reached = true;
        for (const auto& c : step.clicks)
            if (auto r = world.click(c); !r) {
                ADD_FAILURE() << r.message() << " on the way to the " << step.screen;
                reached = false;
                break;
            }
        // A failed click ends the whole walk, since the later steps would start from the wrong
        // screen and report misleading faults. The screens loaded by name further down are still
        // probed.
        if (!reached) break;
        add(step.screen);
    }
    // The privacy dialogue over the menu.
    ConsentDialogueTemplate::Register();
    engine::Resources::instantiate(ConsentDialogueTemplate::LandscapePath);
    world.engine().runFor(0.2);
    add("privacy dialogue");
    // Removed at once, before the next screen loads, so nothing probed later can belong to the
    // dialogue.
    if (auto d = world.scenes().findByName("Consent-Dialogue")) engine::GameObject::destroyImmediate(d);
    world.load("LevelSelection");
    world.engine().runFor(0.5);
    add("level selection");
    world.load("PlayerSelection");
    world.engine().runFor(0.5);
    add("player selection");
    EXPECT_TRUE(all.empty()) << hr_test::joined(all);
}

TEST(ScreenLayout, CharacterChoiceKeepsItsButtonsUnderThePointer) {
    // Stepping onto a locked character shows why it is locked; that must not slide the next
    // button under the pointer (a second ">" used to land on "<", a second tab on Back).
    Screens world;
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
    world.load("PlayerSelection");
    world.engine().runFor(0.5);
    engine::GameObject* tabs = world.scenes().findByName("CharacterTabs").get();
    ASSERT_NE(tabs, nullptr);
    // Each arrow is clicked twice in a row, because the second click is the one a shifted layout
    // would send to another button.
    std::vector<std::string> controls = {"NextPlayer", "NextPlayer", "PreviousPlayer", "PreviousPlayer"};
    for (std::size_t i = 0; i < tabs->childCount(); ++i) controls.push_back(tabs->childPtr(i)->name());
    // Index 4 is the first tab, as the arrows fill 0 to 3. With three tabs the list ends up 4 + 3
    // + 1 = 8 long, and its last click goes from the last tab back to the first.
    controls.push_back(controls[4]);
    for (const std::string& name : controls) {
        // The name under the pointer is taken before the engine runs on; the 0.3 s then lets the
        // screen settle for the next control.
        const std::string after = world.probe.underPointerAfterClick(world.scenes(), name);
        world.engine().runFor(0.3);
        EXPECT_EQ(after, name) << "after clicking " << name;
        // Once the screen is gone the remaining controls cannot be found, so the test stops here
        // and names the click that left it.
        ASSERT_TRUE(world.scenes().findByName("PlayerSelection")) << "left the screen after " << name;
    }
}

TEST(ScreenLayout, EveryLevelPanelTakesItsClicksFitsAndReads) {
    hr_test::LevelsWorld world;
    hr_test::ScreenProbe probe;
    ASSERT_TRUE(probe.load());
    std::vector<std::string> all;
    auto add = [&](const std::string& screen) {
        for (auto& f : probe.faults(world.scenes(), screen)) all.push_back(f);
    };
    world.play(1);
    world.engine().runFor(0.5);
    add("level running");
    PB_PauseMenu::Create(world.scenes().findByName("HUD"));
    // Pressed on the Button itself, not through the layout: these tests are about the panel that
    // opens, not the way to it.
    ASSERT_TRUE(world.scenes().findByName("PauseBtn")->getComponent<engine::Button>()->press());
    ASSERT_TRUE(world.shown("PauseMenu"));
    add("level pause menu");
    ASSERT_TRUE(world.scenes().findByName("ResumeBtn")->getComponent<engine::Button>()->press());
    // Each call lowers the objectives by one and notifies the level controller, so three finish
    // this level. The 2.2 s that follow give the result panel time to appear.
    for (int i = 0; i < 3; ++i) GameManager::Instance().ObjectiveComplete();
    world.engine().runFor(2.2);
    ASSERT_TRUE(world.shown("LevelComplete"));
    add("level complete");
    EXPECT_TRUE(all.empty()) << hr_test::joined(all);
}

TEST(ScreenLayout, TheLevelsResultAndPauseDimTheWholeRoomAndNothingStandsOverThem) {
    hr_test::LevelsWorld world;
    engine::UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(std::string(HR_SOURCE_DIR) + "/assets/desktop/ui_layout.json"));
    // Finds a laid-out element by the name of its object, or null when no active object of that
    // name is in the layout. The pointer goes into the layout's own list, so look it up again
    // after each build().
    auto element = [&](const std::string& name) -> const engine::UiElement* {
        for (const engine::UiElement& e : layout.elements())
            if (e.object && e.object->activeInHierarchy() && e.object->name() == name) return &e;
        return nullptr;
    };
    // The dimming holder covers the window, is painted see-through and dark, and holds a
    // lighter card; the room's Store button (drawn later) is not laid out over it.
    auto dims = [&](const std::string& holder, const std::string& card) {
        // Names the panel in a failure, as two calls share this code. An ASSERT in here leaves
        // only the lambda; the test itself goes on.
        SCOPED_TRACE(holder);
        // The panel has opened since the last build, so the layout is made anew before anything is
        // looked up.
        layout.build(world.scenes(), 16.0f / 9.0f);
        const engine::UiElement* h = element(holder);
        ASSERT_NE(h, nullptr);
        EXPECT_FLOAT_EQ(h->rect.width, layout.canvasSize().x);
        EXPECT_FLOAT_EQ(h->rect.height, layout.canvasSize().y);
        std::optional<engine::Color> dim = layout.panelColor(*h->object);
        ASSERT_TRUE(dim.has_value());
        EXPECT_LT(dim->a, 1.0f);
        // The three channels together must stay under 0.3: (0.05, 0.05, 0.1) adds up to 0.2 and
        // passes, while a mid grey adds up to 1.5 and fails.
        EXPECT_LT(dim->r + dim->g + dim->b, 0.3f);
        const engine::UiElement* c = element(card);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->object->parentPtr(), h->object.get());
        EXPECT_LT(c->rect.width, h->rect.width);
        EXPECT_EQ(element("GemStoreBtn"), nullptr);
    };
    world.play(1);
    world.engine().runFor(0.5);
    // Seeing the Store button here first gives the later null check its meaning: the button gave
    // way to the panel, and its name is not simply wrong.
    layout.build(world.scenes(), 16.0f / 9.0f);
    EXPECT_NE(element("GemStoreBtn"), nullptr) << "the Store button shows in the running room";
    PB_PauseMenu::Create(world.scenes().findByName("HUD"));
    ASSERT_TRUE(world.scenes().findByName("PauseBtn")->getComponent<engine::Button>()->press());
    dims("PauseMenu", "PauseCard");
    ASSERT_TRUE(world.scenes().findByName("ResumeBtn")->getComponent<engine::Button>()->press());
    for (int i = 0; i < 3; ++i) GameManager::Instance().ObjectiveComplete();
    world.engine().runFor(2.2);
    ASSERT_TRUE(world.shown("LevelComplete"));
    dims("LevelComplete", "CompleteCard");
    // The result's line is the card's heading; its buttons stay on the card.
    engine::GameObject* heading = world.scenes().findByName("LevelCompleteText").get();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->parentPtr()->name(), "CompleteCard");
    EXPECT_TRUE(heading->getComponent<engine::Text>()->centred());
    EXPECT_GT(heading->getComponent<engine::Text>()->fontSize(), 14);
    EXPECT_EQ(world.scenes().findByName("NextLevelBtn")->parentPtr()->name(), "CompleteCard");
}

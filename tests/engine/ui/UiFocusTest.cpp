// Keyboard focus on the laid-out UI: the order Tab walks, what it skips, modal panels and open
// lists first, and what Enter does to each kind of control.
#include "engine/ui/UiLayout.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kWide = 16.0f / 9.0f;

// Gives a test one canvas and one layout that lives through repeated builds, so the focus carries
// from one build to the next. Members are destroyed in reverse order, which drops the canvas
// handle and the layout before the engine.
class UiFocus : public ::testing::Test {
protected:
    Engine engine;
    UiLayout layout;
    Handle<GameObject> canvas;
    // One folder a test process: ctest runs this fixture's tests side by side.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hr_ui_focus_test_" + std::to_string(::getpid()));

    void SetUp() override {
        std::filesystem::create_directories(dir);
        // Buried stands 20 units up and is 34 high, so it ends at 54, inside the 80-unit strip
        // Cover lays along the bottom. Dialog and Rows get their special treatment by name, so a
        // test opts in just by naming an object so.
        std::ofstream(dir / "sheet.json") << R"({"placements": {"Cover": {"anchorMin": [0, 0], "anchorMax": [1, 0],
            "pivot": [0.5, 0], "size": [0, 80]}, "Buried": {"anchorMin": [0.5, 0], "pivot": [0.5, 0], "position": [0, 20],
            "size": [200, 34]}, "Rows": {"anchorMin": [0.5, 0.5], "size": [300, 200]}}, "modalPanels": ["Dialog"],
            "scrolls": ["Rows"]})";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a layout
        // without its sheet.
        ASSERT_TRUE(layout.loadSheet(dir / "sheet.json"));
        canvas = GameObject::create("Canvas");
        canvas->addComponent<Canvas>();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // An empty `parent` stands for the fixture's canvas. Creation order matters to callers, since
    // siblings are walked in it.
    template <class T> T& control(const std::string& name, Handle<GameObject> parent = {}) {
        Handle<GameObject> o = GameObject::create(name, parent ? parent : canvas);
        o->addComponent<Image>();
        return o->addComponent<T>();
    }
    /// The names Tab visits from the current focus, `steps` presses.
    std::vector<std::string> walk(int steps, bool backwards = false) {
        // Builds before a press, so the move sees the tree as the test left it, but not after the
        // last one. The list comes back shorter than `steps` when moveFocus finds nothing to go
        // to.
        std::vector<std::string> out;
        for (int i = 0; i < steps; ++i) {
            layout.build(engine.scenes(), kWide);
            if (!layout.moveFocus(backwards)) break;
            out.push_back(layout.focused() ? layout.focused()->name() : "(none)");
        }
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(UiFocus, TabWalksTheControlsInDrawingOrderSkippingWhatTakesNoInputAndWrapsRound) {
    control<Button>("Play");
    control<Button>("Locked").setInteractable(false);
    control<Toggle>("Music");
    control<Button>("Gone").gameObject().setActive(false);
    control<Slider>("Volume");
    control<Button>("Buried"); // under the opaque strip drawn after it
    // Made last, so it is drawn over Buried; a picture with no button on it, it yields no hit
    // object at Buried's centre.
    Handle<GameObject> cover = GameObject::create("Cover", canvas);
    cover->addComponent<Image>();
    layout.build(engine.scenes(), kWide);
    ASSERT_EQ(layout.hitTest(layout.rectOf("Buried")->center()), nullptr) << "the fixture buries it";

    EXPECT_EQ(layout.focused(), nullptr) << "no focus until a key asks for it";
    // Three controls can take the focus, so the fourth press shows the wrap.
    EXPECT_EQ(walk(4), (Names{"Play", "Music", "Volume", "Play"}));
    // The focus stands on Play from the walk before, so the first step back wraps to the end.
    EXPECT_EQ(walk(3, true), (Names{"Volume", "Music", "Play"}));
    layout.clearFocus();
    EXPECT_EQ(walk(1, true), (Names{"Volume"})) << "backwards from nothing starts at the end";

    // Focus on a control that stops taking input reads as none; Tab then starts over.
    layout.build(engine.scenes(), kWide);
    layout.moveFocus();
    ASSERT_EQ(layout.focused()->name(), "Play");
    canvas->find("Play")->getComponent<Button>()->setInteractable(false);
    layout.build(engine.scenes(), kWide);
    EXPECT_EQ(layout.focused(), nullptr);
    EXPECT_EQ(walk(1), (Names{"Music"}));

    cover->setActive(false);
    for (const char* name : {"Play", "Music", "Volume"}) canvas->find(name)->setActive(false);
    EXPECT_EQ(walk(2), (Names{"Buried", "Buried"})) << "uncovered, it is reached; alone, it wraps onto itself";
    canvas->find("Buried")->setActive(false);
    layout.build(engine.scenes(), kWide);
    EXPECT_FALSE(layout.moveFocus()) << "nothing to focus";
    EXPECT_FALSE(layout.pressFocused());
}

TEST_F(UiFocus, AModalPanelKeepsTheFocusToItsOwnControlsUntilItCloses) {
    control<Button>("Play");
    control<Button>("Exit");
    Handle<GameObject> dialog = GameObject::create("Dialog", canvas);
    int yes = 0;
    control<Button>("Yes", dialog).onClick.subscribe([&] { ++yes; });
    control<Button>("No", dialog);
    layout.build(engine.scenes(), kWide);
    // The dialog's rows do not cover Play and Exit: only its being modal keeps Tab inside.
    ASSERT_EQ(layout.hitTest(layout.rectOf("Play")->center())->name(), "Play");

    // Play and Exit come first in drawing order, yet the wrap goes from No back to Yes.
    EXPECT_EQ(walk(3), (Names{"Yes", "No", "Yes"}));
    layout.build(engine.scenes(), kWide);
    ASSERT_TRUE(layout.pressFocused());
    EXPECT_EQ(yes, 1);

    dialog->setActive(false);
    layout.build(engine.scenes(), kWide);
    EXPECT_EQ(layout.focused(), nullptr) << "the focused button went with its panel";
    // With no focus left the walk starts from the first control, as on a fresh screen.
    EXPECT_EQ(walk(2), (Names{"Play", "Exit"}));
}

TEST_F(UiFocus, EnterPressesButtonsFlipsTogglesAndOpensAListTabThenWalks) {
    int plays = 0;
    control<Button>("Play").onClick.subscribe([&] { ++plays; });
    Toggle& music = control<Toggle>("Music");
    Dropdown& quality = control<Dropdown>("Quality");
    quality.addOptions({"Low", "Medium", "High"});
    // Options count from 0: the value 1 is Medium, whose row is named Option1.
    quality.setValueWithoutNotify(1);
    control<Button>("Back");
    auto enter = [&] {
        layout.build(engine.scenes(), kWide);
        return layout.pressFocused();
    };

    EXPECT_FALSE(enter()) << "Enter with nothing focused does nothing";
    walk(1);
    ASSERT_TRUE(enter());
    EXPECT_EQ(plays, 1);
    walk(1);
    ASSERT_TRUE(enter());
    EXPECT_TRUE(music.isOn());
    walk(1);
    ASSERT_TRUE(enter());
    ASSERT_TRUE(quality.isOpen());
    // The rows of the opened list enter the layout with a build; until then there is no row to
    // hold the focus.
    layout.build(engine.scenes(), kWide);
    ASSERT_NE(layout.focused(), nullptr);
    EXPECT_EQ(layout.focused()->name(), "Option1") << "an opened list starts at the chosen row";
    // Only the open list's rows take the focus; Enter chooses and the focus goes back to the list's control.
    EXPECT_EQ(walk(3), (Names{"Option2", "Option0", "Option1"}));
    // From Option1 one step reaches Option2, so Enter sets the value from 1 to 2.
    walk(1);
    ASSERT_TRUE(enter());
    EXPECT_FALSE(quality.isOpen());
    EXPECT_EQ(quality.value(), 2);
    layout.build(engine.scenes(), kWide);
    ASSERT_NE(layout.focused(), nullptr);
    EXPECT_EQ(layout.focused()->name(), "Quality");
    EXPECT_EQ(walk(1), (Names{"Back"}));
}

TEST_F(UiFocus, TabWalksALongListRowByRowTurningItSoTheFocusedRowIsShownWhole) {
    // Twelve rows of 34 with gaps of 4 need 452 units and the holder has 200, so Tab has to turn
    // the list on the way.
    Handle<GameObject> rows = GameObject::create("Rows", canvas);
    for (int i = 0; i < 12; ++i) control<Button>("Row" + std::to_string(i), rows);
    // Captioned: a lone bare picture would cover the canvas.
    GameObject::create("Label", control<Button>("Back").gameObject().handle())->addComponent<Text>("Back");
    // Tab presses until the focus leaves the list, each row once in order (a press that only
    // turns the list leaves the focus where it is).
    auto through = [&](bool backwards) {
        Names seen;
        // The bound ends a walk that does not arrive; it leaves room for turning presses beyond
        // the 13 stops.
        for (int press = 0; press < 40; ++press) {
            layout.build(engine.scenes(), kWide);
            if (!layout.moveFocus(backwards)) break;
            // Built again after the move because a turn of the list changes the rects checked
            // below.
            layout.build(engine.scenes(), kWide);
            const GameObject* f = layout.focused();
            if (!f) return seen;
            if (seen.empty() || seen.back() != f->name()) {
                seen.push_back(f->name());
                // Shown whole, inside the list.
                const Rect box = *layout.rectOf("Rows");
                const Rect r = *layout.rectOf(f->name());
                if (f->name() != "Back") {
                    EXPECT_GE(r.y, box.y - 0.01f) << f->name();
                    EXPECT_LE(r.y + r.height, box.y + box.height + 0.01f) << f->name();
                    // rectOf gives the part left after cutting, so a row cut at the holder's edge
                    // would measure less than 34.
                    EXPECT_NEAR(r.height, 34, 0.01f) << f->name();
                }
            }
            // A walk that begins on Back goes on; Back as a later stop means the list has been
            // left.
            if (f->name() == "Back" && seen.size() > 1) break;
            if (backwards && f->name() == "Row0") break;
        }
        return seen;
    };
    Names forward;
    for (int i = 0; i < 12; ++i) forward.push_back("Row" + std::to_string(i));
    forward.push_back("Back");
    EXPECT_EQ(through(false), forward);
    // The backward walk starts with the focus on Back, so Back is dropped from the reversed names:
    // Row11 down to Row0.
    Names back(forward.rbegin() + 1, forward.rend());
    EXPECT_EQ(through(true), back);

    // The list alone: its last row is still reached before the focus wraps round.
    canvas->find("Back")->setActive(false);
    bool last = false;
    // The focus starts at Row0, so 11 moves are needed; the rest of the 30 allows for presses that
    // just turn the list.
    for (int press = 0; press < 30 && !last; ++press) {
        layout.build(engine.scenes(), kWide);
        layout.moveFocus();
        layout.build(engine.scenes(), kWide);
        last = layout.focused() && layout.focused()->name() == "Row11";
    }
    EXPECT_TRUE(last);
}

} // namespace

TEST_F(UiFocus, TheArrowsMoveAFocusedSliderByASteadyStepWithinItsRange) {
    control<Button>("Play");
    Slider& volume = control<Slider>("Volume");
    volume.setMinValue(0);
    volume.setMaxValue(1);
    volume.setValue(0.5f);
    Slider& level = control<Slider>("Level");
    level.setWholeNumbers(true);
    level.setMinValue(0);
    level.setMaxValue(10);
    level.setValue(3);
    layout.build(engine.scenes(), kWide);
    EXPECT_FALSE(layout.nudgeFocused(false)) << "nothing focused";
    layout.moveFocus();
    EXPECT_FALSE(layout.nudgeFocused(false)) << "a button has no value to move";
    layout.moveFocus();
    ASSERT_EQ(layout.focused()->name(), "Volume");
    EXPECT_TRUE(layout.nudgeFocused(false));
    // A step is a twentieth of the range here: 0.5 + 0.05.
    EXPECT_FLOAT_EQ(volume.value(), 0.55f);
    // Thirty steps of 0.05 come to 1.5, well past the 0.55 left, so the value must stop at the
    // minimum.
    for (int i = 0; i < 30; ++i) layout.nudgeFocused(true);
    EXPECT_FLOAT_EQ(volume.value(), 0.0f);
    EXPECT_FALSE(layout.nudgeFocused(true)) << "at its end it stays";
    layout.moveFocus();
    ASSERT_EQ(layout.focused()->name(), "Level");
    EXPECT_TRUE(layout.nudgeFocused(false));
    // A twentieth of 0 to 10 would be 0.5; whole numbers raise that to 1, from 3 to 4.
    EXPECT_FLOAT_EQ(level.value(), 4.0f) << "whole numbers move a whole step";
    level.setInteractable(false);
    layout.build(engine.scenes(), kWide);
    EXPECT_FALSE(layout.nudgeFocused(false));
    EXPECT_FLOAT_EQ(level.value(), 4.0f);
}

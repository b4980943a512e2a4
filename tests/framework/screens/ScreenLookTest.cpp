// The screens' dress: the look data read from the screens asset and worn by the screens built
// from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "framework/screens/ScreenLook.h"
#include "tests/framework/screens/ScreensWorld.h"

using engine::Color;
using engine::LogCapture;

namespace {

// Exact float comparison is enough, because the colours compared are meant to be the same stored
// values, not results of separate arithmetic.
bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool press(engine::SceneManager& scenes, const std::string& name) {
    engine::Handle<engine::GameObject> o = scenes.findByName(name);
    auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    return b && b->press();
}

// Gives null both for a missing object and for one without a Text, so callers assert the pointer
// before reading it.
const engine::Text* textOf(engine::SceneManager& scenes, const std::string& name) {
    engine::Handle<engine::GameObject> o = scenes.findByName(name);
    return o ? o->getComponent<engine::Text>() : nullptr;
}

// A resources root holding only the screens asset `json`.
class LookAsset {
public:
    explicit LookAsset(const std::string& json) {
        // The folder name is fixed, so leftovers of an interrupted run are cleared before the new
        // asset is written.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "PelworthStudio/Screens");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the resources root moves here.
        std::ofstream(root_ / "PelworthStudio/Screens/Screens.json") << json;
        engine::Resources::setRoot(root_);
    }
    // Runs on every way out of the scope, including an early return from a failed ASSERT. The root
    // goes back to the game's assets first, so it never points at a deleted folder.
    ~LookAsset() {
        engine::Resources::setRoot(HR_ASSETS_DIR);
        std::filesystem::remove_all(root_);
    }

private:
    std::filesystem::path root_ = std::filesystem::temp_directory_path() / "hr_screen_look_test";
};

} // namespace

TEST(ScreenLook, TheMenusPanelsWearItsHeadingsAndCardLabelsOverThePicture) {
    // The expected sizes and colours come from the same asset the screens are built from, so
    // restyling the data does not break this test.
    const ScreenLook look = ScreenLook::Load();
    ASSERT_FALSE(look.Backdrop.empty());
    hr_test::ScreensWorld world;
    world.load("MainMenu");
    world.engine().runFor(0.5);
    engine::UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(std::string(HR_ASSETS_DIR) + "/desktop/ui_layout.json"));
    // Each panel opened over the title screen: its heading big, light and centred inside it,
    // its own labels light, the labels on its buttons left to the controls' skin.
    struct Case {
        const char* open;
        const char* panel;
        const char* card; // the panel itself when it is the card
        // Serves twice: as the name of the object in the scene and as the key of its font size in
        // look.Headings.
        const char* heading;
        const char* label;
        const char* control;
        const char* close;
    };
    // The info and exit panels are their own cards, so their rows name the same object as panel
    // and card and skip the checks on the dimmed surround. The exit row also uses its question as
    // both heading and label.
    for (const Case& c :
         {Case{"SettingsBtn", "SettingsPanel", "SettingsCard", "SettingsTitle", "MusicSliderLabel", "DiscardSettingsBtn",
               "DiscardSettingsBtn"},
          Case{"GameStore", "StorePanel", "StoreCard", "StoreTitle", "CoinsCaption", "CloseStoreBtn", "CloseStoreBtn"},
          Case{"InfoBtn", "infoPanel", "infoPanel", "InfoTitle", "InfoText", "InfoCloseBtn", "InfoCloseBtn"},
          Case{"ExitBtn", "ExitScreen", "ExitScreen", "ExitQuestion", "ExitQuestion", "ExitNoBtn", "ExitNoBtn"}}) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(press(world.scenes(), c.open));
        world.engine().runFor(0.2);
        const engine::Text* heading = textOf(world.scenes(), c.heading);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->fontSize(), look.Headings.at(c.heading));
        EXPECT_TRUE(same(heading->color(), look.HeadingColor));
        EXPECT_TRUE(heading->centred());
        // When heading and label are one object it wears the heading colour, so comparing it with
        // CardText would be wrong.
        if (std::string(c.label) != c.heading) {
            const engine::Text* label = textOf(world.scenes(), c.label);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(same(label->color(), look.CardText));
        }
        engine::Handle<engine::GameObject> control = world.scenes().findByName(c.control);
        ASSERT_TRUE(control);
        const auto* caption = control->getComponentInChildren<engine::Text>(true);
        ASSERT_NE(caption, nullptr);
        // A default-constructed Text supplies the colour of a caption that the look has not
        // touched.
        EXPECT_TRUE(same(caption->color(), engine::Text().color()));
        // The card stands on the picture, inside the window, the menu's own card taken off; a
        // panel wrapped round its card dims the whole window and holds what lies behind.
        layout.build(world.scenes(), 16.0f / 9.0f);
        // rectOf yields an optional that is empty when the layout holds no such element; both are
        // asserted before being dereferenced below.
        const std::optional<engine::Rect> card = layout.rectOf(c.card), top = layout.rectOf(c.heading);
        ASSERT_TRUE(card && top);
        EXPECT_TRUE(layout.panelColor(*world.scenes().findByName(c.card)));
        if (std::string(c.card) != c.panel) {
            EXPECT_EQ(layout.rectOf(c.panel), (engine::Rect{0, 0, layout.canvasSize().x, layout.canvasSize().y}));
            // The point (5, 5) lies in a corner of the canvas, where the wrapping panel reaches
            // but the card does not.
            EXPECT_EQ(layout.hitTest({5, 5}), nullptr) << "a click beside the card reaches nothing behind it";
        }
        EXPECT_LT(card->width, layout.canvasSize().x);
        EXPECT_GE(top->x, card->x);
        // Y grows upwards in this layout, so y + height is the upper edge and the heading may not
        // rise above the card's.
        EXPECT_LE(top->y + top->height, card->y + card->height);
        EXPECT_TRUE(layout.rectOf("Backdrop"));
        EXPECT_FALSE(layout.rectOf("MenuCard"));
        // Each panel is closed again, so the next row starts from the bare title screen with its
        // opening buttons within reach.
        ASSERT_TRUE(press(world.scenes(), c.close));
        world.engine().runFor(0.2);
    }
}

TEST(ScreenLook, TheLoadingScreenShowsThePictureFirstAndACentredLine) {
    hr_test::ScreensWorld world;
    world.load("LoadingScreen");
    world.engine().runFor(0.2);
    engine::Handle<engine::GameObject> backdrop = world.scenes().findByName("Backdrop");
    ASSERT_TRUE(backdrop);
    ASSERT_TRUE(backdrop->parentPtr());
    EXPECT_EQ(backdrop->parentPtr()->childPtr(0), backdrop.get()); // drawn under everything else
    const engine::Text* line = textOf(world.scenes(), "LoadingText");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->centred());
    EXPECT_TRUE(same(line->color(), ScreenLook::Load().HeadingColor));
    engine::UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(std::string(HR_ASSETS_DIR) + "/desktop/ui_layout.json"));
    // The bar's fill stands out from its track.
    const auto track = layout.panelColor(*world.scenes().findByName("LoadingBar"));
    const auto fill = layout.tintFor(*world.scenes().findByName("LoadingBarFill"), "");
    ASSERT_TRUE(track && fill);
    const float dr = fill->r - track->r, dg = fill->g - track->g, db = fill->b - track->b;
    // Squared distance in RGB: 0.5 means the colours lie about 0.71 apart, where black and white
    // would give 3. A small change of shade on either one therefore passes, while two similar
    // tones do not.
    EXPECT_GT(dr * dr + dg * dg + db * db, 0.5f);
}

TEST(ScreenLook, BadLookDataIsNamedAndLeavesItsDefaults) {
    struct Case {
        const char* look;
        const char* warning;
    };
    // Each row breaks one key in its own way. The second puts a bad size next to a good one, so
    // the warning has to name the entry at fault and not just the key.
    const Case cases[] = {
        {R"({"Headings": [34]})", "\"Headings\" must map label names to font sizes"},
        {R"({"Headings": {"SettingsTitle": -3, "StoreTitle": 30}})", "heading \"SettingsTitle\" needs a font size"},
        {R"({"CardText": [2, 0, 0]})", "\"CardText\" must be [r, g, b] or [r, g, b, a]"},
        {R"({"Cards": "SettingsPanel"})", "\"Cards\" must be a list of names"},
        {R"({"Wraps": {"SettingsPanel": ""}})", "wrap \"SettingsPanel\" needs the name of its card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        // Splices the row in as the value of "Look" and closes the outer object, for example
        // {"MainMenu": {...}, "Look": {"CardText": [2, 0, 0]}}.
        LookAsset asset(std::string(R"({"MainMenu": {"Backdrop": "framework/MenuBackdrop"}, "Look": )") + c.look + "}");
        LogCapture log;
        const ScreenLook look = ScreenLook::Load();
        EXPECT_TRUE(log.contains(engine::LogLevel::Warning, c.warning));
        // Checked for every row: a bad CardText must fall back to the default, and an error under
        // another key must not disturb it.
        EXPECT_TRUE(same(look.CardText, ScreenLook().CardText));
        // A size of -3 must be dropped, not stored, or a screen would later find it under that
        // name.
        EXPECT_FALSE(look.Headings.count("SettingsTitle"));
    }
    {
        // No look at all: plain pages, nothing to dress with and no picture to put up.
        LookAsset asset(R"({"MainMenu": {"Backdrop": "framework/MenuBackdrop"}})");
        LogCapture log;
        const ScreenLook look = ScreenLook::Load();
        EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "the screens are plain pages"));
        // The backdrop stays empty although the asset names a picture for the main menu: without a
        // "Look" that entry alone dresses nothing.
        EXPECT_TRUE(look.Backdrop.empty() && look.Headings.empty() && look.Cards.empty() && look.BackdropScreens.empty());
    }
}

/*
 * Checks how a tree of UI objects turns into rects, drawing order and pointer hits. A test loads a
 * sheet if it needs one, then build resolves the scene for an aspect ratio; rects and hits are
 * read from that build, so a change to the tree is followed by another. Elements with a
 * RectTransform resolve through their parents, while plain ones flow in a column, row or grid, or
 * take the place the sheet gives them. The layout carries state between builds: how far a list is
 * scrolled and where a lifted element belongs.
 */
#include "engine/ui/UiLayout.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

constexpr float kWide = 16.0f / 9.0f; // a 1280 x 720 canvas

// `pos` and `size` are relative to the anchors: the parent's span between them is added to `size`,
// so stretched anchors with size 0 fill the parent. The object gets no graphic or control; callers
// add one.
Handle<GameObject> rectChild(const std::string& name, Handle<GameObject> parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos,
                             Vec2 size) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<RectTransform>();
    rt.setAnchors(aMin, aMax);
    rt.setPivot(pivot);
    rt.setAnchoredPosition(pos);
    rt.setSizeDelta(size);
    return o;
}

// Origin is the window's bottom-left corner, in canvas units. A missing element ends this helper,
// not the calling test, and the trace names the element that failed.
void expectRect(const UiLayout& layout, const char* name, Rect want) {
    SCOPED_TRACE(name);
    auto r = layout.rectOf(name);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->x, want.x, 1e-3f);
    EXPECT_NEAR(r->y, want.y, 1e-3f);
    EXPECT_NEAR(r->width, want.width, 1e-3f);
    EXPECT_NEAR(r->height, want.height, 1e-3f);
}

// A layout sheet in a temp file, gone with the test (a failed assertion included).
class SheetFile {
public:
    // `name` makes the folder, so tests that may run at the same time need different names, or one
    // would delete the other's sheet.
    SheetFile(const std::string& name, const std::string& json)
        : dir_(std::filesystem::temp_directory_path() / ("hr_ui_" + name + "_test")) {
        std::filesystem::create_directories(dir_);
        // The stream is a temporary that closes at the end of the statement, so the JSON is
        // written out before a layout reads it.
        std::ofstream(file()) << json;
    }
    ~SheetFile() { std::filesystem::remove_all(dir_); }
    SheetFile(const SheetFile&) = delete;
    SheetFile& operator=(const SheetFile&) = delete;
    std::filesystem::path file() const { return dir_ / "sheet.json"; }

private:
    std::filesystem::path dir_;
};

} // namespace

TEST(UiLayout, RectTransformsResolveThroughTheParentChainAndFollowTheWindow) {
    Engine engine;
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    // Top-right panel 200 x 100, 10 units in; a stretched child 10 units inside it; a centred
    // child offset by its pivot.
    Handle<GameObject> panel = rectChild("Panel", canvas, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100});
    panel->addComponent<Image>();
    rectChild("Fill", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20})->addComponent<Image>();
    rectChild("Badge", panel, {0, 0}, {0, 0}, {0, 1}, {5, 50}, {30, 20})->addComponent<Image>();

    UiLayout layout;
    layout.build(engine.scenes(), kWide);
    EXPECT_FLOAT_EQ(layout.canvasSize().x, 1280);
    // Panel's top-right corner sits at 1280 - 10 = 1270 and 720 - 10 = 710; taking off 200 x 100
    // gives 1070, 610.
    expectRect(layout, "Panel", {1070, 610, 200, 100});
    // Half of the delta of -20 comes off either side: 1070 + 10, 610 + 10, leaving 180 x 80.
    expectRect(layout, "Fill", {1080, 620, 180, 80});
    // The pivot is the top-left corner, put at 1070 + 5 = 1075 and 610 + 50 = 660; 20 lower is the
    // bottom edge, 640.
    expectRect(layout, "Badge", {1075, 640, 30, 20});

    // A narrower window: the canvas keeps its height, the right anchor follows the edge.
    layout.build(engine.scenes(), 4.0f / 3.0f);
    // 720 x 4 / 3 = 960, so Panel starts at 960 - 10 - 200 = 750.
    EXPECT_FLOAT_EQ(layout.canvasSize().x, 960);
    expectRect(layout, "Panel", {750, 610, 200, 100});
}

TEST(UiLayout, HitTestHonoursDrawOrderSortOrderAndCanvasGroups) {
    Engine engine;
    auto fullButton = [](const char* canvasName, const char* buttonName, int sortOrder) {
        Handle<GameObject> c = GameObject::create(canvasName);
        c->addComponent<Canvas>().setSortOrder(sortOrder);
        // A stretched rect with no delta fills the window, so any point in it lies on both buttons
        // and the order alone decides the hit.
        Handle<GameObject> b = rectChild(buttonName, c, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        b->addComponent<Image>();
        b->addComponent<Button>();
        return c;
    };
    // Created first but sorted above.
    Handle<GameObject> top = fullButton("Top", "TopBtn", 5);
    fullButton("Bottom", "BottomBtn", 0);
    UiLayout layout;
    layout.build(engine.scenes(), kWide);
    GameObject* hit = layout.hitTest({640, 360});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "TopBtn");

    // A label over the top button still reaches the button under it.
    rectChild("Label", top->find("TopBtn"), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->addComponent<Text>("Go");
    layout.build(engine.scenes(), kWide);
    hit = layout.hitTest({640, 360});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "TopBtn");

    // A group that lets rays through hands the pointer to what lies below; its opacity
    // multiplies down to the elements.
    auto& group = top->addComponent<CanvasGroup>();
    // Set on the canvas, the group must reach TopBtn and the Label inside it: the hit below has to
    // fall through both.
    group.setBlocksRaycasts(false);
    group.setAlpha(0.5f);
    layout.build(engine.scenes(), kWide);
    hit = layout.hitTest({640, 360});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "BottomBtn");
    for (const UiElement& e : layout.elements()) {
        if (e.object->name() == "Label") {
            EXPECT_FLOAT_EQ(e.alpha, 0.5f);
        }
    }

    // Nothing under the point, and a hidden top canvas draws and catches nothing.
    bool overUi = true;
    top->setActive(false);
    GameObject::destroyImmediate(engine.scenes().findByName("Bottom"));
    layout.build(engine.scenes(), kWide);
    EXPECT_EQ(layout.hitTest({640, 360}, &overUi), nullptr);
    // Set to true beforehand, so false here shows that hitTest writes the flag even when it finds
    // nothing.
    EXPECT_FALSE(overUi);
    EXPECT_FALSE(layout.rectOf("TopBtn").has_value());
}

TEST(UiLayout, PlainTreesFlowInAColumnAndFoldedOrHiddenRowsTakeNoPlace) {
    Engine engine;
    Handle<GameObject> root = GameObject::create("HUD");
    // No Canvas and no RectTransform anywhere in this tree: a CanvasGroup root is enough to be
    // laid out, and its children flow.
    root->addComponent<CanvasGroup>();
    Handle<GameObject> list = GameObject::create("Rows", root);
    std::vector<Handle<GameObject>> rows;
    for (const char* n : {"RowA", "RowB", "RowC", "RowD"}) {
        Handle<GameObject> row = GameObject::create(n, list);
        row->addComponent<Image>();
        row->addComponent<Button>();
        GameObject::create("Label", row)->addComponent<Text>(n);
        rows.push_back(row);
    }
    rows[1]->setActive(false);
    // Zero scale is the second way to hide a row: the object stays active but must give up its
    // place like the inactive RowB.
    rows[2]->transform().setLocalScale(Vec3::zero());

    UiLayout layout;
    layout.build(engine.scenes(), kWide);
    auto a = layout.rectOf("RowA"), d = layout.rectOf("RowD");
    ASSERT_TRUE(a && d);
    EXPECT_FALSE(layout.rectOf("RowB").has_value());
    EXPECT_FALSE(layout.rectOf("RowC").has_value());
    // Sibling order, top down, directly one under the other; the label fills its button.
    EXPECT_GT(a->y, d->y);
    // RowD's top is one 4-unit gap under RowA's bottom. If RowB and RowC kept their places, two
    // more rows and gaps would lie between.
    EXPECT_NEAR(a->y - (d->y + d->height), 4, 1e-3f);
    EXPECT_NEAR(a->x + a->width / 2, 640, 1e-3f);
    GameObject* hit = layout.hitTest(a->center());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "RowA");
}

TEST(UiLayout, SheetPlacesPlainElementsAndABrokenSheetIsReportedNotFatal) {
    Engine engine;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hr_ui_sheet_test";
    std::filesystem::create_directories(dir);
    // Keys name an element as parent/name. The 7 under Broken is valid JSON but no placement: the
    // load still succeeds and the other entries apply.
    std::ofstream(dir / "good.json") << R"({"placements": {"HUD/cashTxt": {"anchorMin": [0, 1], "pivot": [0, 1],
        "position": [16, -14], "size": [280, 30]}, "Broken": 7}, "panels": {"HUD": [0, 0, 0, 0.5]}})";
    std::ofstream(dir / "bad.json") << "{not json";

    Handle<GameObject> hud = GameObject::create("HUD");
    hud->addComponent<CanvasGroup>();
    GameObject::create("cashTxt", hud)->addComponent<Text>("5000");

    UiLayout layout;
    {
        LogCapture log;
        EXPECT_FALSE(layout.loadSheet(dir / "bad.json"));
        EXPECT_FALSE(layout.loadSheet(dir / "missing.json"));
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_TRUE(layout.loadSheet(dir / "good.json"));
    layout.build(engine.scenes(), kWide);
    // Anchored to the top-left by its own top-left corner: 14 down from 720 is 706, less the
    // height of 30 gives 676.
    expectRect(layout, "cashTxt", {16, 676, 280, 30});
    ASSERT_TRUE(layout.panelColor(*hud).has_value());
    EXPECT_FLOAT_EQ(layout.panelColor(*hud)->a, 0.5f);
    std::filesystem::remove_all(dir);
}

TEST(UiLayout, AScreenThatCoversTheWindowTakesTheOverlayItNamesOffWithIt) {
    Engine engine;
    // HUD/cashTxt takes off one element under one parent; Controls, without a parent, takes off a
    // whole screen with its children.
    const SheetFile sheet("hidden", R"({"placements": {}, "hiddenWhile": {"Desktop": ["HUD/cashTxt", "Controls"]}})");

    Handle<GameObject> desktop = GameObject::create("Desktop");
    desktop->addComponent<Canvas>();
    GameObject::create("Browser", desktop)->addComponent<Button>();
    Handle<GameObject> hud = GameObject::create("HUD");
    hud->addComponent<CanvasGroup>();
    GameObject::create("cashTxt", hud)->addComponent<Text>("5000");
    GameObject::create("coinTxt", hud)->addComponent<Text>("12");
    Handle<GameObject> controls = GameObject::create("Controls");
    controls->addComponent<CanvasGroup>();
    GameObject::create("Joystick", controls)->addComponent<Image>();
    // A cashTxt elsewhere is not the HUD's.
    Handle<GameObject> bank = GameObject::create("Bank");
    bank->addComponent<CanvasGroup>();
    GameObject::create("cashTxt", bank)->addComponent<Text>("5000");

    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    layout.build(engine.scenes(), kWide);
    auto count = [&](const char* name) {
        int n = 0;
        // Counts elements instead of asking rectOf, because two objects share the name cashTxt;
        // the comparison adds 1 or 0.
        for (const UiElement& e : layout.elements()) n += e.object && e.object->name() == name;
        return n;
    };
    // The one left belongs to Bank, whose path the sheet does not name.
    EXPECT_EQ(count("cashTxt"), 1);
    EXPECT_EQ(count("coinTxt"), 1);
    EXPECT_EQ(count("Joystick"), 0);
    EXPECT_EQ(count("Browser"), 1);

    desktop->setActive(false);
    layout.build(engine.scenes(), kWide);
    EXPECT_EQ(count("cashTxt"), 2);
    EXPECT_EQ(count("Joystick"), 1);
}

TEST(UiLayout, AListTallerThanItsHolderShowsWhatFitsAndTheWheelTurnsItToItsEnd) {
    Engine engine;
    const SheetFile sheet("scroll", R"({"placements": {"Rows": {"anchorMin": [0.5, 0.5], "size": [300, 200]}},
        "scrolls": ["Rows"]})");
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    Handle<GameObject> rows = GameObject::create("Rows", canvas);
    for (int i = 0; i < 12; ++i) {
        Handle<GameObject> b = GameObject::create("Row" + std::to_string(i), rows);
        b->addComponent<Button>();
    }
    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    layout.build(engine.scenes(), kWide);
    const Rect box = *layout.rectOf("Rows");
    // A row outside the holder has no rect, so the result holds the rows at least partly shown,
    // with their cut rects checked to stay inside. Row5 starts 5 x 38 = 190 units below Row0's top
    // and is still in; Row6 would start at 228.
    auto shown = [&] {
        std::vector<int> out;
        for (int i = 0; i < 12; ++i)
            if (auto r = layout.rectOf("Row" + std::to_string(i))) {
                EXPECT_GE(r->y, box.y - 0.5f);
                EXPECT_LE(r->y + r->height, box.y + box.height + 0.5f);
                out.push_back(i);
            }
        return out;
    };
    // 34-unit rows 4 apart in 200 units: five whole and the sixth cut at the edge, nothing
    // shown past the holder.
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // scroll returns whether the list moved; a positive step goes towards the end.
    EXPECT_FALSE(layout.scroll(box.center(), -1)) << "already at the top";
    EXPECT_FALSE(layout.scroll({box.x - 10, box.y + 10}, 1)) << "the wheel outside the list";

    EXPECT_TRUE(layout.scroll(box.center(), 2));
    layout.build(engine.scenes(), kWide);
    std::vector<int> now = shown();
    ASSERT_FALSE(now.empty());
    EXPECT_GT(now.front(), 0);

    // Far down: stops with the last row inside and clickable.
    for (int i = 0; i < 20; ++i) layout.scroll(box.center(), 3);
    // Sixty steps were asked for, far more than 12 rows need, so the offset must be held at the
    // end; otherwise the rows would run out of view and nothing would be shown.
    layout.build(engine.scenes(), kWide);
    EXPECT_FALSE(layout.scroll(box.center(), 1));
    now = shown();
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now.back(), 11);
    GameObject* hit = layout.hitTest(layout.rectOf("Row11")->center());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "Row11");
}

TEST(UiLayout, AViewportCutsARowAtItsEdgeAndClicksOnTheCutPartGoToWhatLiesBehind) {
    Engine engine;
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    // A button behind the list catches what the list does not show.
    rectChild("Behind", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600})->addComponent<Button>();
    // A 200 x 100 viewport; rows of 60, 70 apart from its top: Row0 whole, Row1 half inside, Row2 out.
    Handle<GameObject> view = rectChild("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    view->addComponent<RectMask>();
    for (int i = 0; i < 3; ++i) {
        // Stretched across the top edge with the pivot at the top, so row i hangs 70 x i below it.
        Handle<GameObject> row = rectChild("Row" + std::to_string(i), view, {0, 1}, {1, 1}, {0.5f, 1},
                                           {0, -70.0f * static_cast<float>(i)}, {0, 60});
        row->addComponent<Button>();
        // A label 50 wider than its row on either side.
        rectChild("Label" + std::to_string(i), row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {100, 0})->addComponent<Text>("row");
    }
    UiLayout layout;
    layout.build(engine.scenes(), kWide);
    // View spans x 540 to 740 and y 310 to 410. Row0 takes y 350 to 410, Row1 280 to 340 and Row2
    // 210 to 270, so the edge at 310 leaves 30 units of Row1 and none of Row2.
    const Rect v = *layout.rectOf("View");
    ASSERT_TRUE(layout.rectOf("Row1").has_value());
    EXPECT_FALSE(layout.rectOf("Row2").has_value()) << "wholly outside: left out";
    EXPECT_FALSE(layout.rectOf("Label2").has_value());
    // Row1 spans 70 to 130 below the top of a 100-high viewport: shown down to the edge.
    const Rect cut = *layout.rectOf("Row1");
    EXPECT_NEAR(cut.y, v.y, 1e-3f);
    EXPECT_NEAR(cut.y + cut.height, v.y + 30, 1e-3f);
    const Rect label = *layout.rectOf("Label1");
    EXPECT_GE(label.x, v.x - 1e-3f) << "the label is cut by the outer viewport too";
    EXPECT_LE(label.x + label.width, v.x + v.width + 1e-3f);

    struct Probe {
        Vec2 at;
        const char* hit;
    };
    // Measured from the viewport's corner. The last three lie where a row or label would be if it
    // were not cut, and all five lie within Behind's 600 x 600, so a miss on the list still hits
    // something.
    const Probe probes[] = {
        {{v.x + 100, v.y + 80}, "Row0"},   // whole row
        {{v.x + 100, v.y + 15}, "Row1"},   // the shown half of the cut row
        {{v.x + 100, v.y - 10}, "Behind"}, // the cut-off half: not the row
        {{v.x - 30, v.y + 15}, "Behind"},  // beside the viewport, where the wide label runs
        {{v.x + 100, v.y - 70}, "Behind"}, // where the left-out row would be
    };
    for (const Probe& p : probes) {
        GameObject* hit = layout.hitTest(p.at);
        ASSERT_NE(hit, nullptr) << p.hit;
        EXPECT_EQ(hit->name(), p.hit) << "at " << p.at.x << ", " << p.at.y;
    }
}

TEST(UiLayout, AScreenBuiltForATallerCanvasIsScaledIntoTheWindow) {
    Engine engine;
    const SheetFile sheet("designed", R"({"placements": {}, "designedHeights": {"Dialog": 1080}})");
    // Two like screens, one of them named in the sheet, so a scale that leaked to other canvases
    // would show on Plain.
    for (const char* name : {"Dialog", "Plain"}) {
        Handle<GameObject> root = GameObject::create(name);
        root->addComponent<Canvas>();
        // 300 units above the middle on a 1080-unit canvas.
        rectChild(std::string(name) + "Btn", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {360, 90})
            ->addComponent<Button>();
    }
    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    layout.build(engine.scenes(), kWide);
    // Two thirds of everything: 1920 x 1080 onto 1280 x 720.
    expectRect(layout, "DialogBtn", {640 - 120, 360 + 200 - 30, 240, 60});
    // Not scaled: the centre is at 360 + 300 and half of 90 lies below that, so the bottom is at
    // 615.
    expectRect(layout, "PlainBtn", {640 - 180, 360 + 300 - 45, 360, 90});
}

TEST(UiLayout, WhatAModalPanelLiftsOutOfItsHolderKeepsItsPlaceAndComesBackToIt) {
    // A guide's card takes the element it points at under its panel; the element must stay
    // where the player knows it, ringed, and must not join the card's flow.
    Engine engine;
    const SheetFile sheet("lifted", R"({"placements": {
        "HUD/coinTxtRow": {"anchorMin": [0, 1], "pivot": [0, 1], "position": [16, -50], "size": [280, 30]},
        "HUD/rayAim": {"anchorMin": [0.5, 0.5], "size": [8, 8]},
        "HUD/Guide": {"anchorMin": [0.5, 1], "pivot": [0.5, 1], "position": [0, -112], "size": [560, 124]}},
        "rows": ["coinTxtRow"], "modalPanels": ["Guide"]})");
    Handle<GameObject> hud = GameObject::create("HUD");
    hud->addComponent<CanvasGroup>();
    Handle<GameObject> row = GameObject::create("coinTxtRow", hud);
    Handle<GameObject> coins = GameObject::create("coinTxt", row);
    coins->addComponent<Text>("12");
    // The two targets differ in where their place comes from: coinTxt flows in a row the sheet
    // places, rayAim is placed by the sheet itself.
    Handle<GameObject> aim = GameObject::create("rayAim", hud);
    aim->addComponent<Image>();
    Handle<GameObject> guide = GameObject::create("Guide", hud);
    guide->addComponent<Image>();
    Handle<GameObject> card = GameObject::create("Card", guide);
    card->addComponent<Text>("Your coins show here.");

    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    auto element = [&](const char* name) -> const UiElement* {
        for (const UiElement& e : layout.elements())
            if (e.object && e.object->name() == name) return &e;
        return nullptr;
    };
    // The tree has to be built once before the lift: this build is where the layout sees the homes
    // of the targets and what Guide holds from the start.
    layout.build(engine.scenes(), kWide);
    ASSERT_NE(element("coinTxt"), nullptr);
    const Rect coinsAt = element("coinTxt")->rect, aimAt = element("rayAim")->rect, cardAt = element("Card")->rect;
    EXPECT_FALSE(element("Card")->lifted) << "what the panel was built with is its own";

    for (Handle<GameObject> target : {coins, aim}) {
        SCOPED_TRACE(target->name());
        // From here on the target is a child of Guide, yet the checks want the rect it had under
        // its old parent.
        target->setParent(guide, true);
        layout.build(engine.scenes(), kWide);
        // Twice: the home is remembered, not only the last frame's parent.
        layout.build(engine.scenes(), 1920.0f / 1080.0f);
        layout.build(engine.scenes(), kWide);
        const UiElement* lifted = element(target->name().c_str());
        ASSERT_NE(lifted, nullptr);
        EXPECT_TRUE(lifted->lifted);
        const Rect want = target == coins ? coinsAt : aimAt;
        EXPECT_FLOAT_EQ(lifted->rect.x, want.x);
        EXPECT_FLOAT_EQ(lifted->rect.y, want.y);
        EXPECT_FLOAT_EQ(lifted->rect.width, want.width);
        EXPECT_FLOAT_EQ(element("Card")->rect.y, cardAt.y) << "the card's flow leaves the lifted element out";
        bool overUi = false;
        // The returned object is not looked at, since neither target has a button; the flag tells
        // whether UI lies under the point.
        layout.hitTest(want.center(), &overUi);
        EXPECT_TRUE(overUi) << "it takes the pointer where it shows";

        // Back to its own parent, row for coinTxt and hud for rayAim, before the next target is
        // lifted; otherwise Guide would hold both.
        target->setParent(target == coins ? row : hud, true);
        layout.build(engine.scenes(), kWide);
        EXPECT_FALSE(element(target->name().c_str())->lifted);
        EXPECT_FLOAT_EQ(element(target->name().c_str())->rect.x, want.x);
    }
}

TEST(UiLayout, AHuggingHolderIsNoTallerThanWhatItShowsAndKeepsItsPivot) {
    // The rig's status card: a seat 320 high at the window's left middle, holding one line.
    Engine engine;
    // Two seats of one size, each to hold one line; just rigInfo is listed under hugs, so fixed
    // shows what happens without it.
    const SheetFile sheet("hug", R"({"placements": {
        "HUD/rigInfo": {"anchorMin": [0, 0.5], "pivot": [0, 0.5], "position": [16, 0], "size": [320, 320]},
        "HUD/fixed": {"anchorMin": [1, 1], "pivot": [1, 1], "position": [-16, -16], "size": [320, 320]}},
        "hugs": ["rigInfo"]})");
    Handle<GameObject> hud = GameObject::create("HUD");
    hud->addComponent<CanvasGroup>();
    for (const char* name : {"rigInfo", "fixed"}) {
        Handle<GameObject> card = GameObject::create(name, hud);
        card->addComponent<Image>();
        GameObject::create("Line", card)->addComponent<Text>("Install the system and start mining");
    }
    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    layout.build(engine.scenes(), kWide);
    const auto hug = layout.rectOf("rigInfo"), fixed = layout.rectOf("fixed");
    ASSERT_TRUE(hug && fixed);
    EXPECT_FLOAT_EQ(fixed->height, 320);
    EXPECT_GT(hug->height, 20);
    EXPECT_LT(hug->height, 80);
    EXPECT_FLOAT_EQ(hug->width, 320);
    // The pivot is half way up and anchored at 720 / 2, so shrinking takes as much off the top as
    // off the bottom.
    EXPECT_NEAR(hug->y + hug->height / 2, 360, 0.01f) << "centred where the seat was";
    // Both cards hold a Line. The bounds below fit the one in rigInfo, which was made first, so
    // the lookup has to return that one.
    const auto line = layout.rectOf("Line");
    ASSERT_TRUE(line);
    EXPECT_GE(line->y, hug->y);
    EXPECT_LE(line->y + line->height, hug->y + hug->height + 0.01f);
}

TEST(UiLayout, APackedRowSetsItsLabelsAtTheirOwnWidthsFromTheLeft) {
    // "Cash 1000" on a 520-wide card: the amount beside its word, not half the card away.
    Engine engine;
    // Both rows lie in the same card and hold the same words, so a difference in the result comes
    // from packs.
    const SheetFile sheet("pack", R"({"placements": {
        "Canvas/Card": {"anchorMin": [0.5, 0.5], "size": [520, 110]}},
        "rows": ["Packed", "Shared"], "packs": ["Packed"]})");
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    Handle<GameObject> card = GameObject::create("Card", canvas);
    for (const char* row : {"Packed", "Shared"}) {
        Handle<GameObject> r = GameObject::create(row, card);
        GameObject::create(std::string(row) + "Word", r)->addComponent<Text>("Cash");
        GameObject::create(std::string(row) + "Amount", r)->addComponent<Text>("1000");
    }
    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    layout.build(engine.scenes(), kWide);
    const auto row = layout.rectOf("Packed"), word = layout.rectOf("PackedWord"), amount = layout.rectOf("PackedAmount");
    const auto shared = layout.rectOf("SharedAmount");
    ASSERT_TRUE(row && word && amount && shared);
    EXPECT_FLOAT_EQ(word->x, row->x);
    EXPECT_FLOAT_EQ(amount->x, word->x + word->width) << "the amount follows its word";
    // A shared row would put the amount at half the width, so a start under a quarter shows the
    // packing.
    EXPECT_LT(amount->x - row->x, row->width / 4);
    EXPECT_FLOAT_EQ(amount->x + amount->width, row->x + row->width) << "the last takes what is left";
    EXPECT_NEAR(shared->x - row->x, row->width / 2, 0.01f) << "an ordinary row still shares its width";
}

TEST(UiLayout, AGridSetsItsControlsAsCardsInRowsWithThePictureOverTheWords) {
    // A store page: five products on a page 600 wide take two rows of cards 180 x 196.
    Engine engine;
    // A cell is given as width and height. Broken has one number; the load must still succeed and
    // Page must still get its grid.
    const SheetFile sheet("grid", R"({"placements": {
        "Canvas/Page": {"anchorMin": [0, 1], "pivot": [0, 1], "position": [0, 0], "size": [600, 500]}},
        "grids": {"Page": [180, 196], "Broken": [180]}})");
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    Handle<GameObject> page = GameObject::create("Page", canvas);
    for (int i = 0; i < 5; ++i) {
        Handle<GameObject> card = GameObject::create("Card" + std::to_string(i), page);
        card->addComponent<Button>();
        // Child order sets the stack from the top: picture, name, price.
        GameObject::create("Picture" + std::to_string(i), card)->addComponent<Image>();
        GameObject::create("Name" + std::to_string(i), card)->addComponent<Text>("Open Frame Rack");
        GameObject::create("Price" + std::to_string(i), card)->addComponent<Text>("600");
    }
    UiLayout layout;
    ASSERT_TRUE(layout.loadSheet(sheet.file()));
    layout.build(engine.scenes(), kWide);
    const auto pageRect = layout.rectOf("Page");
    ASSERT_TRUE(pageRect);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const auto card = layout.rectOf("Card" + n), picture = layout.rectOf("Picture" + n);
        const auto name = layout.rectOf("Name" + n), price = layout.rectOf("Price" + n);
        ASSERT_TRUE(card && picture && name && price);
        EXPECT_FLOAT_EQ(card->width, 180);
        EXPECT_FLOAT_EQ(card->height, 196);
        // Three to a row (3 x 180 and the gaps fit in 600, four do not), from the page's top left.
        const int row = i / 3, col = i % 3;
        // A margin of 6, then steps of 184, a card plus a gap of 4. Column 2 ends at 6 + 368 + 180
        // = 554; a fourth column would end at 738, past the 600.
        EXPECT_NEAR(card->x, pageRect->x + 6 + col * 184.0f, 0.01f);
        // y grows upwards, so the card's top is measured down from the page's top: Card4, in row 1
        // and column 1, has its top 6 + 200 = 206 below it.
        EXPECT_NEAR(card->y + card->height, pageRect->y + pageRect->height - 6 - row * 200.0f, 0.01f);
        EXPECT_FLOAT_EQ(picture->width, picture->height) << "square";
        EXPECT_GT(picture->width, 100);
        EXPECT_GE(picture->y, name->y + name->height) << "the picture over the name";
        EXPECT_GE(name->y, price->y + price->height) << "the name over the price";
        for (const Rect& r : {*picture, *name, *price}) {
            EXPECT_GE(r.x, card->x);
            EXPECT_GE(r.y, card->y);
            EXPECT_LE(r.x + r.width, card->x + card->width + 0.01f);
            EXPECT_LE(r.y + r.height, card->y + card->height + 0.01f);
        }
    }
}

// The player's hands without a window: the hand commands go through the same InputRouter as the
// desktop's SDL events, so these cases are what a player's keyboard and mouse do in the room.

#include "engine/console/Console.h"
#include "engine/console/HandCommands.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/desktop/DesktopPlatform.h"
#include "engine/desktop/DialogOverlay.h"
#include "engine/desktop/HeadlessHands.h"
#include "engine/native/NativeServices.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayoutCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace engine;

namespace {

// A room: a floor, a walking body with its camera, a HUD with use buttons, a pause button and a
// modal panel with a back button; clicks counted by button name.
class Room : public ::testing::Test {
protected:
    // Builds the scene before the hands. The order also matters within it: each button gets its
    // click counter as it is made, and only then are the panel and the use buttons hidden.
    void SetUp() override {
        // The process id keeps test programs running at the same time from overwriting each
        // other's sheet. Cases in one process reuse the path, since TearDown removes the file
        // after each.
        sheet_ = std::filesystem::temp_directory_path() / ("hr_hands_sheet_" + std::to_string(::getpid()) + ".json");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before HeadlessHands is given its path. The names must match the objects
        // created by the cases; "List" exists only in the wheel case.
        std::ofstream(sheet_) << R"({"placements": {}, "useButtons": ["BoxOpenBtn", "PickBtn"], "backButtons": ["CloseBtn"],
            "modalPanels": ["Panel"], "scrolls": ["List"], "pauseButtons": ["PauseBtn"], "body": "Player", "head": "PlayerCam"})";
        GameObject::create("Floor")->addComponent<BoxCollider>(Vec3{40, 1, 40}, Vec3{0, -0.5f, 0});
        body = GameObject::create("Player");
        body->transform().setPosition({0, 1, 0});
        Handle<GameObject> head = GameObject::create("PlayerCam", body);
        head->addComponent<Camera>();

        Handle<GameObject> hud = GameObject::create("HUD");
        hud->addComponent<Canvas>();
        // Top-left corner buttons, 100 x 40 window points each, one under the other.
        int row = 0;
        // Rows run on through both statements: OkBtn 0, BoxOpenBtn 1, PickBtn 2, PauseBtn 3, and
        // CloseBtn 4 inside the panel. That is why at(0) is the middle of OkBtn.
        for (const char* name : {"OkBtn", "BoxOpenBtn", "PickBtn", "PauseBtn"}) buttons[name] = button(name, hud, row++);
        panel = GameObject::create("Panel", hud);
        buttons["CloseBtn"] = button("CloseBtn", panel, row++);
        panel->setActive(false);
        // These subscribers come on top of the counters from button(), so pressing PauseBtn or
        // CloseBtn both counts a click and really opens or closes the panel.
        buttons["PauseBtn"]->onClick.subscribe([this] { panel->setActive(true); });
        buttons["CloseBtn"]->onClick.subscribe([this] { panel->setActive(false); });
        // The use buttons start hidden, as in a room where nothing is aimed at; a case brings them
        // up with show().
        for (const char* name : {"BoxOpenBtn", "PickBtn"}) buttons[name]->gameObject().setActive(false);

        hands = std::make_unique<HeadlessHands>(engine, InputRouter::Options{sheet_, "Floor", nullptr});
        hands->registerCommands(console);
        // One frame runs before the case starts, so the first command meets a scene that has
        // already been stepped.
        engine.step(1.0 / 60);
    }
    void TearDown() override { std::filesystem::remove(sheet_); }

    /// A 100 x 40 object in row `row` down from the top left of `parent`.
    Handle<GameObject> placed(const char* name, Handle<GameObject> parent, int row) {
        Handle<GameObject> o = GameObject::create(name, parent);
        auto& rt = o->addComponent<RectTransform>();
        // With anchors and pivot at the top left and y pointing up, row r has its top edge 40 * r
        // points below the parent's. Row 2 is set to -80 and covers 80 to 120 points down.
        rt.setAnchors({0, 1}, {0, 1});
        rt.setPivot({0, 1});
        rt.setAnchoredPosition({0, -40.0f * row});
        rt.setSizeDelta({100, 40});
        return o;
    }
    Handle<Button> button(const char* name, Handle<GameObject> parent, int row) {
        Handle<GameObject> o = placed(name, parent, row);
        auto& b = o->addComponent<Button>();
        // The name is copied into the lambda as a string, so the counter does not depend on the
        // caller's pointer staying valid.
        b.onClick.subscribe([this, n = std::string(name)] { ++clicks[n]; });
        return Handle<Button>(&b);
    }
    // Each call is numbered as the next line of one running script, so the runner's error count
    // adds up over the whole case.
    bool run(const std::string& line) { return runner.runLine(line, ++lineNumber); }
    // The name must already be in `buttons`: operator[] would insert an empty handle for an
    // unknown one, and that would then be dereferenced.
    void show(const char* name, bool on) { buttons[name]->gameObject().setActive(on); }
    // The middle of the button in row `row`, in window points.
    static std::string at(int row) { return "50 " + std::to_string(20 + 40 * row); }

    // Declaration order matters. Console and runner are built from the engine, and members are
    // destroyed in reverse, so the hands go before the console they registered commands with and
    // before the engine they were given.
    Engine engine;
    Console console{engine};
    ScriptRunner runner{engine, console};
    int lineNumber = 0;
    std::filesystem::path sheet_;
    std::unique_ptr<HeadlessHands> hands;
    Handle<GameObject> body, panel;
    std::map<std::string, Handle<Button>> buttons;
    // Reading a name that was never clicked inserts a zero, so a case can expect 0 without any
    // setup.
    std::map<std::string, int> clicks;
};

} // namespace

TEST_F(Room, AClickPressesTheControlUnderItAndAClickIntoTheRoomTakesThePointer) {
    ASSERT_TRUE(run("click " + at(0)));
    EXPECT_EQ(clicks["OkBtn"], 1);
    EXPECT_FALSE(hands->pointerCaptured()) << "a click on the UI leaves the pointer free";
    // Right and middle buttons press nothing.
    ASSERT_TRUE(run("click " + at(0) + " right"));
    // Still 1 from the left click before, so the right click added nothing.
    EXPECT_EQ(clicks["OkBtn"], 1);

    // The buttons fill a column 100 points wide at the left edge, so 640 500 hits none of them and
    // the click goes to the room. Other cases open with the same line to start with the pointer
    // captured.
    ASSERT_TRUE(run("click 640 500"));
    EXPECT_TRUE(hands->pointerCaptured());
    // Captured, the pointer stays where it was: a click there is a use, not a click on OkBtn.
    ASSERT_TRUE(run("mouse to 50 20"));
    // Without coordinates the click happens at the pointer's present place. Had the move to 50 20
    // counted, this would press OkBtn a second time.
    ASSERT_TRUE(run("click"));
    EXPECT_EQ(clicks["OkBtn"], 1);
}

TEST_F(Room, EAndAClickUseTheNewestShownUseButton) {
    ASSERT_TRUE(run("click 640 500"));
    // Aiming at a box, then straight at a part: the game leaves the box's button up too.
    show("BoxOpenBtn", true);
    // This frame separates the two appearances, so BoxOpenBtn has been up for a while when PickBtn
    // is shown. Without it nothing would make one of them the newer.
    ASSERT_TRUE(run("frames 1"));
    show("PickBtn", true);
    ASSERT_TRUE(run("key E"));
    EXPECT_EQ(clicks["PickBtn"], 1);
    EXPECT_EQ(clicks["BoxOpenBtn"], 0);
    // Back at a box: its button comes up again and is the newest.
    show("BoxOpenBtn", false);
    // The button has to be seen hidden for a frame; otherwise turning it off and on again would
    // not count as a new appearance. PickBtn stays up throughout, so only the order of showing can
    // decide.
    ASSERT_TRUE(run("frames 1"));
    show("BoxOpenBtn", true);
    ASSERT_TRUE(run("click"));
    EXPECT_EQ(clicks["BoxOpenBtn"], 1);
    EXPECT_EQ(clicks["PickBtn"], 1);
}

TEST_F(Room, AHeldKeyWalksForItsTimeAndTheMouseTurnsTheBody) {
    ASSERT_TRUE(run("click 640 500"));
    const Vec3 start = body->transform().position();
    ASSERT_TRUE(run("key W 1"));
    const Vec3 walked = body->transform().position() - start;
    // At three metres a second a frame of 1/60 s covers 0.05 m, so the tolerance allows about five
    // frames of difference.
    EXPECT_NEAR(walked.z, 3.0f, 0.25f) << "three metres a second, forward";
    EXPECT_NEAR(walked.x, 0.0f, 0.01f);
    // Compared with the distance really walked, not with 3.0, so that even a small drift after the
    // release shows up.
    ASSERT_TRUE(run("frames 30"));
    EXPECT_NEAR((body->transform().position() - start).z, walked.z, 1e-4f) << "the key was let go";

    // 600 points of motion at 0.15 degrees each: a quarter turn to the right; W then walks along +x.
    ASSERT_TRUE(run("mouse move 600 0"));
    // Taken after the turn, so the difference holds the second walk alone: half a second at three
    // metres a second is 1.5 m.
    const Vec3 before = body->transform().position();
    ASSERT_TRUE(run("key Up 0.5"));
    const Vec3 d = body->transform().position() - before;
    EXPECT_NEAR(d.x, 1.5f, 0.2f);
    EXPECT_NEAR(d.z, 0.0f, 0.05f);
}

TEST_F(Room, EscapeBacksOutOneLevelAndAModalPanelFreesThePointer) {
    ASSERT_TRUE(run("click 640 500"));
    ASSERT_TRUE(run("key Escape"));
    EXPECT_EQ(clicks["PauseBtn"], 1) << "in the room, Escape pauses";
    // The panel is up because Escape went through PauseBtn's own click, whose subscriber in SetUp
    // activates it. The rest of the case needs it open, hence an ASSERT.
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_FALSE(hands->pointerCaptured()) << "the pause panel is modal";
    // With the panel up nothing walks.
    const Vec3 at = body->transform().position();
    // Half a second of walking would cover 1.5 m if the panel did not hold the body still.
    ASSERT_TRUE(run("key W 0.5"));
    EXPECT_NEAR((body->transform().position() - at).length(), 0.0f, 1e-4f);
    ASSERT_TRUE(run("key Escape"));
    EXPECT_EQ(clicks["CloseBtn"], 1) << "the panel's back button, not a second pause";
    EXPECT_EQ(clicks["PauseBtn"], 1);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Room, LosingTheFocusPausesAndLetsGoOfHeldKeys) {
    ASSERT_TRUE(run("click 640 500"));
    // Pushed as a raw event because the `key` command lets go of its key by itself; this case
    // needs a key that is down with no release queued.
    InputEvent down;
    down.type = InputEvent::Type::KeyDown;
    down.key = "W";
    hands->input().push(down);
    ASSERT_TRUE(run("frames 2"));
    EXPECT_TRUE(hands->input().keyHeld("W"));
    // No KeyUp is ever sent, so the key can only come up through the loss of focus.
    InputEvent lost;
    lost.type = InputEvent::Type::FocusLost;
    hands->input().push(lost);
    ASSERT_TRUE(run("frames 2"));
    EXPECT_FALSE(hands->input().keyHeld("W")) << "no key stays down while the window is away";
    EXPECT_EQ(clicks["PauseBtn"], 1);
    EXPECT_FALSE(hands->pointerCaptured());
}

TEST_F(Room, HandCommandsRefuseWhatNoHandCanDoAndSayWhy) {
    // A command line and a piece of the message it must log.
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"key Hyper", "no key named \"Hyper\""},
        {"key W -1", "SECONDS must be a number from 0 to 60"},
        {"key W 61", "SECONDS must be a number from 0 to 60"},
        {"mouse jump 1 2", "usage: mouse move DX DY | mouse to X Y"},
        {"mouse move 1", "usage: mouse move DX DY | mouse to X Y"},
        {"click 10 10 sideways", "usage: click [X Y] [left|middle|right]"},
        {"wheel 0", "usage: wheel N"},
        {"text", "usage: text STRING"},
    };
    std::string logged;
    // The sink writes into the local `logged` by reference, so it must be replaced before this
    // function ends. The checks in the loop are EXPECTs, which do not return early, so the restore
    // below is reached even when one fails.
    auto previous = Log::setSink([&](LogLevel, std::string_view text) { logged += std::string(text) + "\n"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptied for each line, so an earlier case's message cannot satisfy a later one; two
        // pairs of cases expect the same text.
        logged.clear();
        run(c.line);
        EXPECT_NE(logged.find(c.says), std::string::npos) << logged;
    }
    Log::setSink(previous);
    // Eight lines, eight errors: each refusal counts exactly once.
    EXPECT_EQ(runner.errorCount(), static_cast<int>(std::size(cases)));
    // The line "click 10 10 sideways" points inside OkBtn, so a zero here shows that a refused
    // click does not press anything on the way.
    EXPECT_EQ(clicks["OkBtn"], 0);
}

TEST_F(Room, TheWheelScrollsTheListUnderThePointer) {
    // Six rows in a holder two rows high, in the middle of the window.
    Handle<GameObject> list = GameObject::create("List", buttons["OkBtn"]->gameObject().parent());
    auto& rt = list->addComponent<RectTransform>();
    // No anchors are set, unlike in placed(): the holder keeps its default place, and the pointer
    // is later sent to 640 360 to be over it.
    rt.setSizeDelta({200, 80});
    for (int i = 0; i < 6; ++i) GameObject::create("Row" + std::to_string(i), list)->addComponent<Button>();
    // rectOf answers from the layout as last built, so it is rebuilt by hand before each look at
    // the rows.
    hands->input().buildLayout();
    // A row outside the holder has no rect at all. The case reads the scroll position from that:
    // Row0 present means the top, Row5 present means the end.
    ASSERT_TRUE(hands->input().layout().rectOf("Row0"));
    ASSERT_FALSE(hands->input().layout().rectOf("Row5"));

    ASSERT_TRUE(run("mouse to 640 360"));
    // Negative turns go down the list and positive ones back up.
    ASSERT_TRUE(run("wheel -10"));
    hands->input().buildLayout();
    EXPECT_FALSE(hands->input().layout().rectOf("Row0")) << "down the list";
    EXPECT_TRUE(hands->input().layout().rectOf("Row5"));
    ASSERT_TRUE(run("wheel 10"));
    hands->input().buildLayout();
    EXPECT_TRUE(hands->input().layout().rectOf("Row0")) << "and back up";
    // Off the list the wheel moves nothing.
    ASSERT_TRUE(run("mouse to 50 20"));
    // The list is back at its top here, so if it still took the wheel, Row0 would vanish as it did
    // the first time.
    ASSERT_TRUE(run("wheel -10"));
    hands->input().buildLayout();
    EXPECT_TRUE(hands->input().layout().rectOf("Row0"));
}

TEST_F(Room, ANativeDialogueIsAnsweredByAClickOnItsButtonAndHoldsEverythingElse) {
    DialogOverlay::Create();
    std::vector<std::string> pressed;
    // Captions map to objects by index: "Cancel" becomes DialogButton0 and "Ok" DialogButton1. The
    // callback keeps only the label, which is enough to tell which one was pressed.
    NativeServices::platform().showAlert({"Hire the Tycoon?", "He costs 2000 coins.", {"Cancel", "Ok"}},
                                         [&](int, const std::string& label) { pressed.push_back(label); });
    // The overlay needs a frame to put the dialogue on screen before the layout can find its
    // buttons.
    engine.step(1.0 / 60);
    hands->input().buildLayout();
    const auto ok = hands->input().layout().rectOf("DialogButton1");
    ASSERT_TRUE(ok) << "the dialogue's buttons are laid out";
    ASSERT_TRUE(hands->input().layout().rectOf("DialogButton0"));

    // The backdrop takes a click meant for the room's HUD under it.
    ASSERT_TRUE(run("click " + at(0)));
    EXPECT_EQ(clicks["OkBtn"], 0);
    EXPECT_TRUE(pressed.empty());

    // Layout rects stand on the canvas's bottom edge; the window counts from its top (720 high).
    const Vec2 c = ok->center();
    // Turns the centre into whole window points and flips y: a centre at y = 300 is clicked at
    // 420.
    ASSERT_TRUE(run("click " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(720 - c.y))));
    // Comparing the whole vector also proves that the callback ran just once.
    EXPECT_EQ(pressed, std::vector<std::string>{"Ok"});
    EXPECT_EQ(NativeServices::platform().pendingDialog(), nullptr);
    // The request is already gone from the platform at this point; the drawn buttons are looked
    // for again only after another frame.
    engine.step(1.0 / 60);
    hands->input().buildLayout();
    EXPECT_FALSE(hands->input().layout().rectOf("DialogButton1")) << "gone once answered";
    ASSERT_TRUE(run("click " + at(0)));
    EXPECT_EQ(clicks["OkBtn"], 1) << "the room takes clicks again";
}

// The desktop's share sheet, review prompt and browser: each answers in a dialogue of the window,
// pressed by clicks like any other; the browser and the clipboard are the only stand-ins.
class DesktopServices : public Room {
protected:
    // The room comes first, because the dialogues are stepped, laid out and clicked through its
    // engine and hands. The platform's callbacks capture `this`, which is why TearDown resets the
    // services while the fixture is still alive.
    void SetUp() override {
        Room::SetUp();
        DesktopPlatform::Options options;
        // Read afresh at each call, so a case may set `storePage` long after the platform was
        // built.
        options.storePage = [this] { return storePage; };
        // The address is recorded before the answer is decided, so `browsed` counts attempts,
        // including those that are refused.
        options.browser = [this](const std::string& url, std::string* error) {
            browsed.push_back(url);
            if (!browserAnswers) *error = "no browser here";
            return browserAnswers;
        };
        options.clipboard = [this](const std::string& text) { return clipboard = text; };
        NativeServices::setPlatform(std::make_shared<DesktopPlatform>(std::move(options)));
        // The overlay and the layout check use the same font, so the widths being checked are
        // those of the text being drawn.
        DialogOverlay::Create(kFont);
        font.load(kFont);
    }
    void TearDown() override {
        NativeServices::reset();
        Room::TearDown();
    }
    /// What the dialogue on screen says: title, message and its buttons' captions.
    std::string dialogue() {
        // Steps and lays out first, so the answer describes the present state. press() and
        // faults() then work on that dialogue too.
        engine.step(1.0 / 60);
        hands->input().buildLayout();
        if (!hands->input().layout().rectOf("DialogWindow")) return "(none)";
        std::string out;
        for (const char* part : {"DialogTitle", "DialogMessage"})
            out += engine.scenes().findByName(part)->getComponent<Text>()->text() + " | ";
        // Indexes run from 0 without gaps, so the first missing name ends the captions.
        for (int i = 0; engine.scenes().findByName("DialogButton" + std::to_string(i)); ++i)
            out += "[" +
                   engine.scenes().findByName("DialogButton" + std::to_string(i))->find("Label")->getComponent<Text>()->text() +
                   "]";
        return out;
    }
    /// A click where the dialogue's button `i` is drawn.
    void press(int i) {
        // Reads the layout as last built and does not step the engine, so a new dialogue must be
        // brought up with dialogue() first.
        const auto r = hands->input().layout().rectOf("DialogButton" + std::to_string(i));
        // A failed ASSERT here leaves only this helper; the case that called it carries on.
        ASSERT_TRUE(r) << "button " << i << " is not drawn";
        const Vec2 c = r->center();
        ASSERT_TRUE(run("click " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(720 - c.y))));
    }
    /// The layout check's faults on the dialogue (the room's stand-in buttons have no captions).
    std::vector<LayoutFault> faults() {
        hands->input().buildLayout();
        std::vector<LayoutFault> out;
        for (LayoutFault& f : checkLayout(hands->input().layout(), font))
            if (f.element.find("Dialog") != std::string::npos) out.push_back(std::move(f));
        return out;
    }

    static constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FontMetrics font;
    std::string storePage, clipboard;
    bool browserAnswers = true;
    std::vector<std::string> browsed;
};

TEST_F(DesktopServices, AShareShowsItsTextAndLinkAndCopyingTheLinkIsASharedGame) {
    std::vector<ShareResult> results;
    auto share = [&] {
        NativeServices::platform().share(
            {"Hashroom\n Get this game now , It is awesome !", "", "https://pelworth.example/hashroom"},
            [&](ShareResult r) { results.push_back(r); });
    };
    share();
    EXPECT_EQ(dialogue(),
              "Share | Hashroom\n Get this game now , It is awesome !\nhttps://pelworth.example/hashroom | [Copy link][Close]");
    // Each fault is reported as a failure of its own, naming the element, so one run shows them
    // all.
    for (const LayoutFault& f : faults()) ADD_FAILURE() << f.element << " " << f.what;
    press(0);
    EXPECT_EQ(clipboard, "https://pelworth.example/hashroom");
    EXPECT_EQ(results, std::vector<ShareResult>{ShareResult::Done});
    EXPECT_EQ(dialogue(), "(none)");

    share();
    // Called for its frame and layout alone; its text was checked the first time round.
    dialogue();
    // Button 1 is Close, which must still answer the callback, with Cancelled, so that the caller
    // is not left waiting.
    press(1);
    EXPECT_EQ(results, (std::vector<ShareResult>{ShareResult::Done, ShareResult::Cancelled}));
    EXPECT_EQ(clipboard, "https://pelworth.example/hashroom") << "a closed share copies nothing";

    // Without a link the text itself is what a player can pass on.
    NativeServices::platform().share({"Come and mine", "", ""}, [&](ShareResult r) { results.push_back(r); });
    EXPECT_EQ(dialogue(), "Share | Come and mine | [Copy text][Close]");
    press(0);
    EXPECT_EQ(clipboard, "Come and mine");
    EXPECT_EQ(results.back(), ShareResult::Done);
}

TEST_F(DesktopServices, ALinkTellsWhatWasOpenedOrGivesTheAddressToCopy) {
    NativeServices::platform().openUrl("https://pelworth.example/games");
    // Checked before any frame is stepped: the browser is called straight from openUrl, and the
    // dialogue only reports on it.
    EXPECT_EQ(browsed, std::vector<std::string>{"https://pelworth.example/games"});
    EXPECT_EQ(dialogue(), "Opened in your browser | https://pelworth.example/games | [Copy link][Ok]");
    press(1);
    EXPECT_EQ(dialogue(), "(none)");
    // Button 1 was Ok, which closes the dialogue without copying.
    EXPECT_TRUE(clipboard.empty());

    // The browser refuses from here to the end of the case, so the long address below also gets
    // the "could not open" dialogue and its copy button.
    browserAnswers = false;
    NativeServices::platform().openUrl("https://pelworth.example/privacy");
    EXPECT_EQ(dialogue(),
              "Could not open the link | No browser opened it. Copy the address into one:\nhttps://pelworth.example/privacy | "
              "[Copy link][Close]");
    press(0);
    EXPECT_EQ(clipboard, "https://pelworth.example/privacy");

    // An address longer than the window is wide still shows whole, in pieces that fit.
    const std::string longUrl = "https://pelworth.example/" + std::string(180, 'q') + "?from=menu";
    NativeServices::platform().openUrl(longUrl);
    dialogue();
    const std::vector<LayoutFault> found = faults();
    for (const LayoutFault& f : found) ADD_FAILURE() << f.element << " " << f.what;
    std::string shown = engine.scenes().findByName("DialogMessage")->getComponent<Text>()->text();
    // Takes out the breaks that split the address, so that it can be found as one string; the
    // break after the sentence before it goes too, which does not disturb the search.
    std::erase(shown, '\n');
    EXPECT_NE(shown.find(longUrl), std::string::npos);
    press(0);
    EXPECT_EQ(clipboard, longUrl) << "the copy is the whole address";

    NativeServices::platform().openUrl("");
    EXPECT_EQ(dialogue(), "Nothing to open | This link has no address. | [Ok]");
    // Three non-empty addresses were tried, two of them refused. The empty one never reached the
    // browser.
    EXPECT_EQ(browsed.size(), 3u);
}

TEST_F(DesktopServices, RateUsLeadsToTheStorePageOrSaysThereIsNone) {
    const std::string title = "Rate " + Application::productName();
    // `storePage` is still empty here, and that is what selects the note with a single button.
    NativeServices::platform().requestReview();
    EXPECT_EQ(dialogue(), title + " | This build has no store page to rate it on. | [Ok]");
    press(0);
    storePage = "https://pelworth.example/hashroom";
    NativeServices::platform().requestReview();
    EXPECT_EQ(
        dialogue(),
        title + " | A rating on the store page helps the game:\nhttps://pelworth.example/hashroom | [Open store page][Not now]");
    press(1);
    EXPECT_TRUE(browsed.empty()) << "not now opens nothing";
    NativeServices::platform().requestReview();
    dialogue();
    // The store page opens through the same path as any link, so a second dialogue follows that
    // tells what was opened.
    press(0);
    EXPECT_EQ(browsed, std::vector<std::string>{"https://pelworth.example/hashroom"});
    EXPECT_EQ(dialogue(), "Opened in your browser | https://pelworth.example/hashroom | [Copy link][Ok]");
    EXPECT_EQ(NativeServices::headlessPlatform().reviewRequests(), 0)
        << "the desktop's own prompt counted, not the headless one's";
}

TEST(KeyName, FoldsCaseAndAliasesAndRefusesWhatIsNoKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"w", "W"},     {"W", "W"},   {"7", "7"},       {"esc", "Escape"}, {"ESCAPE", "Escape"},    {"enter", "Return"},
        {"f11", "F11"}, {"F3", "F3"}, {"up", "Up"},     {"`", "`"},        {"shift", "Left Shift"}, {"f13", ""},
        {"", ""},       {"é", ""},    {"ctrl-alt", ""},
    };
    // An empty result means "no such key": "f11" folds to "F11", while "f13" gives "".
    for (const auto& [in, out] : cases) EXPECT_EQ(keyName(in), out) << in;
}

TEST_F(Room, ADropDownOpensItsListAndAClickOnARowPicksIt) {
    // A quality drop-down beside the buttons, and a button where its list will land.
    auto place = [&](Handle<GameObject> o, float y) {
        // Quality has no RectTransform yet, while UnderBtn got one from button(). Reusing what is
        // there lets one helper serve both.
        auto* rt = o->getComponent<RectTransform>();
        if (!rt) rt = &o->addComponent<RectTransform>();
        rt->setAnchors({0, 1}, {0, 1});
        rt->setPivot({0, 1});
        rt->setAnchoredPosition({200, y});
        rt->setSizeDelta({100, 40});
    };
    Handle<GameObject> hud = engine.scenes().findByName("HUD");
    Handle<GameObject> quality = GameObject::create("Quality", hud);
    place(quality, 0);
    auto& dropdown = quality->addComponent<Dropdown>();
    dropdown.addOptions({"Low", "Medium", "High"});
    std::vector<int> seen;
    dropdown.onValueChanged.subscribe([&](int v) { seen.push_back(v); });
    buttons["UnderBtn"] = button("UnderBtn", hud, 0);
    // button() first put it in row 0; this moves it to 120 to 160 points down, where the open
    // list's third row, row(2) at y = 140, will cover it.
    place(buttons["UnderBtn"]->gameObject().handle(), -120);
    ASSERT_TRUE(run("frames 1"));
    const std::string onControl = "250 20";
    auto row = [](int i) { return "250 " + std::to_string(60 + 40 * i); }; // rows of the control's height below it

    // Gives UnderBtn its one click. The table below expects that count to stay at 1 whenever the
    // list is over it.
    ASSERT_TRUE(run("click " + row(2)));
    EXPECT_EQ(clicks["UnderBtn"], 1) << "closed, the list takes no room";

    // The expected numbers are running totals, and each case starts from the value the one before
    // it left, so the order of the table matters.
    struct Case {
        const char* what;
        std::vector<std::string> lines; // after opening the list
        int value;
        int underClicks;
        int okClicks;
    };
    const Case cases[] = {
        {"a row picks its option, over the button beneath", {"click " + row(2)}, 2, 1, 0},
        {"another row", {"click " + row(0)}, 0, 1, 0},
        {"Escape closes without a change", {"key Escape"}, 0, 1, 0},
        {"a click elsewhere only closes", {"click " + at(0)}, 0, 1, 0},
        {"a second click on the control closes", {"click " + onControl}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run("click " + onControl));
        ASSERT_TRUE(dropdown.isOpen());
        // Before any change the value is 0; later it must equal the last one announced, so opening
        // may neither alter it nor raise an event.
        EXPECT_EQ(dropdown.value(), seen.empty() ? 0 : seen.back()) << "opening chooses nothing";
        for (const std::string& line : c.lines) ASSERT_TRUE(run(line));
        EXPECT_FALSE(dropdown.isOpen());
        EXPECT_EQ(dropdown.value(), c.value);
        EXPECT_EQ(clicks["UnderBtn"], c.underClicks);
        EXPECT_EQ(clicks["OkBtn"], c.okClicks);
    }
    // Only the two picks raised an event; the three ways of closing without a choice raised none.
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));
    EXPECT_EQ(clicks["PauseBtn"], 0) << "Escape on an open list does not pause";

    dropdown.setInteractable(false);
    ASSERT_TRUE(run("click " + onControl));
    EXPECT_FALSE(dropdown.isOpen()) << "a switched-off drop-down stays shut";
}

TEST_F(Room, TheKeysAloneTypeIntoAFieldAndMoveASlider) {
    // A name field and a volume slider under the buttons; Tab walks OkBtn, PauseBtn, then them.
    Handle<GameObject> hud = engine.scenes().findByName("HUD");
    // Rows 5 and 6 lie below the five rows that SetUp has already used.
    auto place = [&](const char* name, int row) { return placed(name, hud, row); };
    auto& field = place("NameField", 5)->addComponent<InputField>();
    std::vector<std::string> submitted;
    field.onEndEdit.subscribe([&](const std::string& t) { submitted.push_back(t); });
    auto& volume = place("Volume", 6)->addComponent<Slider>();
    volume.setMinValue(0);
    volume.setMaxValue(1);
    volume.setValue(0.5f);
    ASSERT_TRUE(run("frames 1"));
    // Three presses reach the field: OkBtn, PauseBtn, NameField. The hidden use buttons and the
    // closed panel's button take no turn.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run("key Tab"));
    ASSERT_TRUE(run("text Ada"));
    EXPECT_EQ(field.text(), "") << "focused is not typing yet";
    // The first Return starts the typing and the second ends it, raising onEndEdit once with the
    // finished text.
    ASSERT_TRUE(run("key Return"));
    ASSERT_TRUE(run("text Ada"));
    EXPECT_EQ(field.text(), "Ada");
    ASSERT_TRUE(run("key Return"));
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ada"}));
    ASSERT_TRUE(run("text !"));
    EXPECT_EQ(field.text(), "Ada") << "Enter ended the typing";
    // Focus passed over both buttons, yet neither Tab nor the field's Return pressed them.
    EXPECT_EQ(clicks["OkBtn"] + clicks["PauseBtn"], 0);

    ASSERT_TRUE(run("key Tab"));
    // One press moves the slider by 0.05, a twentieth of its range: 0.5 to 0.55, then two to the
    // left give 0.45.
    ASSERT_TRUE(run("key Right"));
    EXPECT_FLOAT_EQ(volume.value(), 0.55f);
    ASSERT_TRUE(run("key Left"));
    ASSERT_TRUE(run("key Left"));
    EXPECT_FLOAT_EQ(volume.value(), 0.45f);
    EXPECT_FALSE(hands->pointerCaptured());
}

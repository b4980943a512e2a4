/*
 * Runs console commands against live scenes and checks both their effect and what they log. Most
 * tests send a line through the script runner, which executes it on the console and then steps the
 * frames the command asked for, so the effect is complete when run() returns. A failed command
 * logs an error with its line number and does not stop the script. The log capture, engine,
 * console and runner are shared within a test, and the native services are reset around it.
 */
#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/native/NativeServices.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    // The native services are global, so a dialogue left open by one test would otherwise reach
    // the next.
    void SetUp() override { NativeServices::reset(); }
    void TearDown() override { NativeServices::reset(); }

    // Runs one line as line `lineNumber` of a script, frames included.
    bool run(const std::string& line, int lineNumber = 1) { return runner.runLine(line, lineNumber); }

    // Dumps are logged at Info level; errors and warnings are left out so they cannot mix with the
    // expected lines.
    std::vector<std::string> infoLines() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.level == LogLevel::Info) out.push_back(l.text);
        return out;
    }

    // Declared before the engine, so it captures from the engine's construction to its
    // destruction. The console and runner hold on to the engine and therefore come after it.
    LogCapture log;
    Engine engine;
    Console console{engine};
    ScriptRunner runner{engine, console};
};

} // namespace

TEST_F(ConsoleTest, PressUsesOnlyTheFirstActiveInteractableButtonOfThatName) {
    struct Candidate {
        const char* what;
        std::function<void(GameObject& object, Button& button)> spoil; // empty: usable
    };
    // Order is the point here: four unusable buttons come first, so the press has to skip them all
    // and land on index 4, leaving the later usable one alone.
    const std::vector<Candidate> candidates = {
        {"object inactive", [](GameObject& o, Button&) { o.setActive(false); }},
        {"not interactable", [](GameObject&, Button& b) { b.setInteractable(false); }},
        {"component disabled", [](GameObject&, Button& b) { b.setEnabled(false); }},
        {"under a closed canvas group",
         [](GameObject& o, Button&) { o.parent()->addComponent<CanvasGroup>().setInteractable(false); }},
        {"usable", {}},
        {"usable, but a later one", {}},
    };
    Handle<GameObject> menu = GameObject::create("Menu");
    GameObject::create("Play", menu)->addComponent<Button>(); // another name
    std::vector<int> clicks(candidates.size(), 0);
    std::vector<Handle<GameObject>> objects;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Each button gets a parent of its own, so closing one canvas group does not lock the
        // other candidates.
        Handle<GameObject> holder = GameObject::create("Holder", menu);
        Handle<GameObject> object = GameObject::create("Buy", holder);
        Button& button = object->addComponent<Button>();
        // i is captured by value, since each listener needs its own index after the loop has moved
        // on.
        button.onClick.subscribe([&clicks, i] { ++clicks[i]; });
        // An empty function tests false, which leaves the usable candidates as they are.
        if (candidates[i].spoil) candidates[i].spoil(*object, button);
        objects.push_back(object);
    }

    EXPECT_TRUE(run("press Buy"));
    EXPECT_EQ(clicks, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    // With both usable buttons hidden, only spoiled ones remain.
    objects[4]->setActive(false);
    objects[5]->setActive(false);
    EXPECT_TRUE(run("press Buy", 9)); // an error does not stop a script
    EXPECT_EQ(clicks, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 9: press: no active interactable button named \"Buy\""));
    // Some of the remaining buttons are visible but locked, and the message says so, which tells
    // that apart from a missing name.
    EXPECT_TRUE(log.contains(LogLevel::Error, "(one is shown but cannot be pressed now)")) << "the locked one is named as such";
    EXPECT_EQ(runner.errorCount(), 1);
}

TEST_F(ConsoleTest, WaitRunsRealSecondsAndGameTimeFollowsTheScale) {
    struct Case {
        const char* line;
        float timeScale;
        double real;
        double game;
        uint64_t frames;
    };
    // Frames last 1/60 second, so 2 seconds take 120 frames whatever the time scale. Game time is
    // real time times the scale: 0.5 x 3 = 1.5. At scale 0 game time stands still, yet the wait
    // must still end.
    const std::vector<Case> cases = {
        {"wait 2", 1.0f, 2.0, 2.0, 120}, {"wait 2", 0.5f, 2.0, 1.0, 120}, {"wait 0.5", 3.0f, 0.5, 1.5, 30},
        {"wait 1", 0.0f, 1.0, 0.0, 60},  {"wait 0", 1.0f, 0.0, 0.0, 0},   {"frames 3", 1.0f, 0.05, 0.05, 3},
    };
    run("frames 1"); // past the first frame, so deltas are whole frames
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " at scale " + std::to_string(c.timeScale));
        Time::setTimeScale(c.timeScale);
        // Each case measures from its own start, because the clocks run on from case to case.
        const double real0 = Time::unscaledTime(), game0 = Time::time();
        const uint64_t frame0 = Time::frameCount();
        EXPECT_TRUE(run(c.line));
        EXPECT_NEAR(Time::unscaledTime() - real0, c.real, 1e-4);
        EXPECT_NEAR(Time::time() - game0, c.game, 1e-4);
        EXPECT_EQ(Time::frameCount() - frame0, c.frames);
    }
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(ConsoleTest, DumpLogsTheSubtreeWithLabelsAndFills) {
    Handle<GameObject> panel = GameObject::create("Shop");
    GameObject::create("Title", panel)->addComponent<Text>("GPU \"X\" 2");
    Handle<GameObject> bar = GameObject::create("Bar", panel);
    Image& fill = bar->addComponent<Image>();
    fill.setType(Image::Type::Filled);
    fill.setFillAmount(0.25f);
    bar->addComponent<Image>(); // a plain image shows no fill
    Handle<GameObject> hidden = GameObject::create("Hidden", panel);
    // Hides the subtree, but "Deep" keeps its own active flag. The dump prints that flag, hence
    // "Deep (active)" below an inactive parent.
    hidden->setActive(false);
    GameObject::create("Deep", hidden)->addComponent<Text>("two\nlines");

    ASSERT_TRUE(run("dump Shop"));
    // Each level adds two spaces. Quotes and line breaks in labels are escaped, so one object
    // stays on one line.
    EXPECT_EQ(infoLines(), (std::vector<std::string>{
                               "Shop (active)",
                               "  Title (active) text=\"GPU \\\"X\\\" 2\"",
                               "  Bar (active) fill=0.25",
                               "  Hidden (inactive)",
                               "    Deep (active) text=\"two\\nlines\"",
                           }));

    log.clear();
    // The named object becomes the root of the dump and loses its indent.
    ASSERT_TRUE(run("dump Deep")); // inactive in the hierarchy, still found
    EXPECT_EQ(infoLines(), (std::vector<std::string>{"Deep (active) text=\"two\\nlines\""}));
}

TEST_F(ConsoleTest, AnswerResolvesThePendingDialogue) {
    HeadlessPlatform& platform = NativeServices::headlessPlatform();
    std::vector<std::string> pressed;
    // Index and label together, so "No", the second button, is recorded as "1No".
    auto record = [&](int index, const std::string& label) { pressed.push_back(std::to_string(index) + label); };
    platform.showAlert({"Sell coins", "Sell all?", {"Yes", "No"}}, record);

    EXPECT_TRUE(run("answer Maybe", 4));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 4: answer: dialogue \"Sell coins\" has no button \"Maybe\" [Yes|No]"));
    // A wrong answer must leave the dialogue open, so the script can still answer it.
    ASSERT_NE(platform.pendingDialog(), nullptr);

    EXPECT_TRUE(run("answer no", 5)); // letter case does not matter
    EXPECT_EQ(pressed, (std::vector<std::string>{"1No"}));
    EXPECT_EQ(platform.pendingDialog(), nullptr);

    // The dialogue is gone by now, so this is an error and must not call the listener a second
    // time.
    EXPECT_TRUE(run("answer Yes", 6));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 6: answer: no dialogue waits for an answer"));
    EXPECT_EQ(pressed.size(), 1u);
    EXPECT_EQ(runner.errorCount(), 2);
}

TEST_F(ConsoleTest, TypeSelectAndSlideActLikeThePlayer) {
    Handle<GameObject> form = GameObject::create("Form");
    InputField& field = GameObject::create("Amount", form)->addComponent<InputField>();
    // Makes the field drop the space in "12 34", which proves that typed text passes through the
    // same filter as a player's.
    field.setContentType(InputField::ContentType::IntegerNumber);
    std::string submitted;
    // Typing from the console also ends the edit, so the submit listener hears the filtered text.
    field.onEndEdit.subscribe([&](const std::string& text) { submitted = text; });
    Dropdown& dropdown = GameObject::create("Currency", form)->addComponent<Dropdown>();
    dropdown.addOptions({"BTC", "ETH", "DOGE"});
    Slider& slider = GameObject::create("Volume", form)->addComponent<Slider>();
    Slider& locked = GameObject::create("Locked", form)->addComponent<Slider>();
    locked.setInteractable(false);

    EXPECT_TRUE(run("type Amount \"12 34\""));
    EXPECT_EQ(field.text(), "1234"); // the field's filter applies as to keystrokes
    EXPECT_EQ(submitted, "1234");
    // With a single number after the name, that number is the option index, counted from 0.
    EXPECT_TRUE(run("select Currency 2"));
    EXPECT_EQ(dropdown.selectedText(), "DOGE");
    EXPECT_TRUE(run("slide Volume 0.75"));
    EXPECT_FLOAT_EQ(slider.value(), 0.75f);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    EXPECT_TRUE(run("slide Locked 0.5", 2));
    // The refused command left the value at its start.
    EXPECT_FLOAT_EQ(locked.value(), 0.0f);
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 2: slide: no active interactable slider named \"Locked\""));
}

TEST_F(ConsoleTest, BadLinesReportTheirLineNumber) {
    struct Case {
        const char* line;
        const char* error;
    };
    // Covers wrong argument counts, non-numbers, numbers too large for a double such as 1e400,
    // double signs and nan. The limits agree with each other: 86400 seconds at 60 frames a second
    // are 5184000 frames.
    const std::vector<Case> cases = {
        {"jump", "line 7: unknown command \"jump\""},
        {"wait", "line 7: usage: wait SECONDS"},
        {"wait soon", "line 7: usage: wait SECONDS"},
        {"wait -1", "line 7: usage: wait SECONDS"},
        {"wait 1 2", "line 7: usage: wait SECONDS"},
        {"frames 1.5", "line 7: usage: frames N"},
        {"frames 1e400", "line 7: usage: frames N"},
        {"wait 1e400", "line 7: usage: wait SECONDS"},
        {"wait 86401", "line 7: wait: at most 86400 seconds"},
        {"wait 1e30", "line 7: wait: at most 86400 seconds"},
        {"frames 2000000000", "line 7: frames: at most 5184000 frames"},
        {"select Currency +-1", "line 7: usage: select NAME [N] INDEX"},
        {"slide Volume +-1", "line 7: usage: slide NAME [N] VALUE"},
        {"select Currency first", "line 7: usage: select NAME [N] INDEX"},
        {"slide Volume", "line 7: usage: slide NAME [N] VALUE"},
        {"slide Volume nan", "line 7: usage: slide NAME [N] VALUE"},
        {"seed -3", "line 7: usage: seed N"},
        {"quit now", "line 7: usage: quit"},
        {"scene Nowhere", "line 7: scene: no scene named \"Nowhere\" is registered"},
        {"dump Ghost", "line 7: dump: no object named \"Ghost\""},
        {"type Amount \"open", "line 7: unterminated quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        // Goes to the console directly, because the test needs the returned result as well as the
        // log.
        ConsoleResult result = console.execute(c.line, 7);
        EXPECT_TRUE(result.error());
        EXPECT_EQ(result.message, c.error);
        // One bad line gives one log entry, with the same text as the result.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.lines()[0].text, c.error);
    }
}

TEST_F(ConsoleTest, SceneLoadsBeforeTheNextLine) {
    int builds = 0;
    // The builder runs on each load, so the counter shows whether a reload really rebuilt the
    // scene.
    engine.scenes().registerScene("Garage", [&](Scene&) {
        ++builds;
        GameObject::create("Door");
    });
    ASSERT_TRUE(run("scene Garage"));
    ASSERT_NE(engine.scenes().activeScene(), nullptr);
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Garage");
    EXPECT_TRUE(engine.scenes().findByName("Door"));
    // The name is the same after a reload; only the serial tells the two loads apart.
    const uint64_t first = engine.scenes().activeScene()->serial();

    ASSERT_TRUE(run("scene Garage")); // a reload of the active scene also happens before the next line
    EXPECT_EQ(builds, 2);
    EXPECT_NE(engine.scenes().activeScene()->serial(), first);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(ConsoleTest, RegisteredCommandsGetTheirArgumentsAndMayWaitOrFail) {
    std::vector<std::string> seen;
    // A handler has three ways out: true for success, plain false to have the usage logged, and
    // fail() to log a message of its own.
    console.registerCommand("aim", "aim X Y", [&](ConsoleCall& call) {
        // Read before the count is checked, so a missing argument has to come back empty. "aim 10"
        // relies on that and ends in the usage error.
        auto x = call.floatArg(0), y = call.floatArg(1);
        if (call.size() != 2 || !x || !y) return false;
        if (*x > 90) return call.fail("cannot look that far");
        seen.push_back(call[0] + "," + call[1]);
        // Only asks for the frames. The runner steps them before run() returns, which the frame
        // count below confirms.
        call.waitFrames(5);
        return true;
    });
    EXPECT_TRUE(console.hasCommand("aim"));
    EXPECT_EQ(console.usage("aim"), "aim X Y");

    const uint64_t frame0 = Time::frameCount();
    // Quotes are removed before the handler sees the argument, so "-2.5" still reads as a number.
    EXPECT_TRUE(run("aim 10 \"-2.5\"", 1));
    EXPECT_EQ(seen, (std::vector<std::string>{"10,-2.5"}));
    EXPECT_EQ(Time::frameCount() - frame0, 5u);

    EXPECT_TRUE(run("aim 10", 2));
    EXPECT_TRUE(run("aim 95 0", 3));
    // Neither failed call got as far as recording its arguments.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 2: usage: aim X Y"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 3: aim: cannot look that far"));
}

TEST_F(ConsoleTest, DumpOfADeepTreeStopsAtItsDepthLimit) {
    // Far deeper than any UI; an unbounded dump overflows the stack (tens of thousands of levels)
    // and its indents grow it quadratically.
    const int depth = 1000;
    Handle<GameObject> top = GameObject::create("Top");
    Handle<GameObject> at = top;
    for (int i = 1; i <= depth; ++i) at = GameObject::create("N" + std::to_string(i), at);

    // Called without the log, so the lines can be counted and compared as they are.
    const std::vector<std::string> lines = Console::dumpLines(*top);
    // The root is at depth 0, so a limit of kMaxDumpDepth shows that many levels plus one. The
    // notice adds one more line.
    const std::size_t shown = static_cast<std::size_t>(Console::kMaxDumpDepth) + 1;
    ASSERT_EQ(lines.size(), shown + 1);
    EXPECT_EQ(lines[0], "Top (active)");
    const std::string deepest = "N" + std::to_string(Console::kMaxDumpDepth);
    EXPECT_EQ(lines[shown - 1], std::string(2 * Console::kMaxDumpDepth, ' ') + deepest + " (active)");
    // The notice is indented like the first level left out.
    EXPECT_EQ(lines[shown], std::string(2 * (Console::kMaxDumpDepth + 1), ' ') + "... (deeper objects not shown)");
}

TEST_F(ConsoleTest, AnIndexPicksTheNthUsableControlOfThatName) {
    // Pooled rows: three rows with equal names, the first one hidden.
    Handle<GameObject> list = GameObject::create("List");
    std::vector<int> clicks(3, 0);
    std::vector<Handle<GameObject>> rows;
    std::vector<InputField*> fields;
    std::vector<Dropdown*> dropdowns;
    std::vector<Slider*> sliders;
    for (int i = 0; i < 3; ++i) {
        Handle<GameObject> row = GameObject::create("Row", list);
        Button& claim = GameObject::create("Claim", row)->addComponent<Button>();
        // Captured by value, so each button counts into its own slot.
        claim.onClick.subscribe([&clicks, i] { ++clicks[static_cast<std::size_t>(i)]; });
        fields.push_back(&GameObject::create("Amount", row)->addComponent<InputField>());
        dropdowns.push_back(&GameObject::create("Coin", row)->addComponent<Dropdown>());
        dropdowns.back()->addOptions({"A", "B", "C"});
        sliders.push_back(&GameObject::create("Share", row)->addComponent<Slider>());
        rows.push_back(row);
    }
    // Hidden rows are not counted, so number 1 now means rows[1] and number 2 means rows[2].
    rows[0]->setActive(false);

    EXPECT_TRUE(run("press Claim 2"));
    EXPECT_TRUE(run("press Claim"));
    // "Claim 2" reached rows[2], and the call without a number took the first usable one, rows[1].
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(run("type Amount 2 \"7\""));
    EXPECT_EQ(fields[2]->text(), "7");
    EXPECT_EQ(fields[1]->text(), "");
    // With two numbers the first picks the control and the last is the value: the second usable
    // "Coin", option index 1, which is "B".
    EXPECT_TRUE(run("select Coin 2 1"));
    EXPECT_EQ(dropdowns[2]->selectedText(), "B");
    EXPECT_TRUE(run("slide Share 1 0.5"));
    EXPECT_FLOAT_EQ(sliders[1]->value(), 0.5f);
    EXPECT_TRUE(run("dump Row 2"));
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    // Past the last one, zero or a word: an error naming the index, or the usage.
    EXPECT_TRUE(run("press Claim 3", 4));
    // Only two usable buttons are left, so number 3 does not wrap round or fall back to the hidden
    // row.
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 4: press: no active interactable button named \"Claim\" (number 3)"));
    EXPECT_TRUE(run("press Claim 0", 5));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 5: usage: press NAME [N]"));
    EXPECT_TRUE(run("slide Share x 0.5", 6));
    EXPECT_TRUE(log.contains(LogLevel::Error, "line 6: usage: slide NAME [N] VALUE"));
    // None of the failed lines pressed anything.
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 1}));
}

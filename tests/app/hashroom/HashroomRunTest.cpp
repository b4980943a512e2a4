// Runs the built game executable as CI does and checks its exit status and output.

#include "engine/storage/DataFolderLock.h"
#include "engine/storage/Files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status stays -1 when the game could not be started or did not exit normally. Lines are held
// without their newline.
struct RunResult {
    int status = -1;
    std::vector<std::string> lines; // stdout
};

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives each test its own folder with an empty data folder, and runs the real executable through
// the shell on it. Tests put a script in the folder, build the arguments from headless() and check
// the RunResult.
class AppHashroom : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("hashroom_app_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // The logs folder named by headless() is not made here; the game creates it.
        fs::create_directories(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path writeScript(const std::string& text) {
        // There is one script name per test folder, so a second call replaces the first script.
        fs::path script = folder / "script.txt";
        std::ofstream(script, std::ios::binary) << text;
        return script;
    }

    // Runs the game with `args` (already quoted for the shell); stderr is dropped.
    RunResult runGame(const std::string& args) {
        // The binary's path is quoted here but args goes in as it is, so a caller can add a
        // redirection such as "< script".
        std::string command = shellQuoted(HASHROOM_BINARY) + " " + args + " 2>/dev/null";
        RunResult result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return result;
        // Output is read to its end before pclose; closing earlier would break the pipe under a
        // game that is still writing.
        std::string out;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // pclose waits for the shell and returns its wait status, which must be decoded to get the
        // exit code.
        int raw = ::pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
        return result;
    }

    // Common arguments with both folders inside the test folder. No script is named, so callers
    // add --exec or feed commands on stdin.
    std::string headless() const {
        return "--headless --data-dir " + shellQuoted((folder / "data").string()) + " --log-dir " +
               shellQuoted((folder / "logs").string());
    }

    // Compares whole lines, so the expected text must include its "[info] " or "[error] " prefix
    // and any indentation.
    static bool has(const RunResult& r, const std::string& line) {
        for (const auto& l : r.lines)
            if (l == line) return true;
        return false;
    }

    fs::path folder;
};

} // namespace

TEST_F(AppHashroom, RunsAScriptHeadlessAndExitsZero) {
    fs::path script = writeScript("# smoke test\n"
                                  "scene Empty\n"
                                  "\n"
                                  "frames 2\n"
                                  "bogus thing\n"
                                  "wait 1.5\n"
                                  "quit\n"
                                  "scene Nowhere\n");
    RunResult r = runGame(headless() + " --seed 7 --exec " + shellQuoted(script.string()));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r, "[error] line 5: unknown command \"bogus\"")) << ::testing::PrintToString(r.lines);
    for (const auto& line : r.lines) {
        // Each stdout line has to begin with one of the three log levels.
        EXPECT_TRUE(line.rfind("[info] ", 0) == 0 || line.rfind("[warning] ", 0) == 0 || line.rfind("[error] ", 0) == 0) << line;
        EXPECT_EQ(line.find("Nowhere"), std::string::npos) << "ran past quit: " << line;
    }
}

TEST_F(AppHashroom, ExitStatusFollowsTheRunnerRules) {
    // One start of the game: its arguments, the exit status and one line that stdout must contain.
    struct Case {
        const char* what;
        std::string args;
        int status;
        std::string line; // expected on stdout ("" = stdout empty)
    };
    fs::path script = writeScript("scene Empty\nscene Nowhere\nquit\n");
    const std::string exec = " --exec " + shellQuoted(script.string());
    // The statuses are 0 for a finished run, even one with script errors, 1 for a script error
    // under --strict, and 2 for a bad option or an unreadable script.
    const std::vector<Case> cases = {
        {"errors do not fail a run", headless() + exec, 0, "[error] line 2: scene: no scene named \"Nowhere\" is registered"},
        {"strict fails on the first error", headless() + " --strict" + exec, 1,
         "[error] line 2: scene: no scene named \"Nowhere\" is registered"},
        {"unreadable script", headless() + " --exec " + shellQuoted((folder / "missing.txt").string()), 2,
         "[error] cannot read script \"" + (folder / "missing.txt").string() + "\""},
        {"unknown option", headless() + " --fast", 2, ""},
        {"option without its value", headless() + " --seed", 2, ""},
        {"bad seed", headless() + " --seed many" + exec, 2, ""},
        {"stdin console", headless() + " < " + shellQuoted(script.string()), 0,
         "[error] line 2: scene: no scene named \"Nowhere\" is registered"},
        // The suite runs with no display (unset below): the desktop build says so and runs headless.
        {"no display: headless", "--data-dir " + shellQuoted((folder / "data").string()) + " < " + shellQuoted(script.string()),
         0, "[warning] no display found; running headless"},
    };
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The game inherits the environment without the two display variables. They stay unset for
    // later tests in this process too.
    for (const Case& c : cases) {
        // Names the case in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.what);
        RunResult r = runGame(c.args);
        EXPECT_EQ(r.status, c.status);
        // runGame drops stderr, so a message printed there does not count as output.
        if (c.line.empty()) EXPECT_TRUE(r.lines.empty()) << ::testing::PrintToString(r.lines);
        else EXPECT_TRUE(has(r, c.line)) << ::testing::PrintToString(r.lines);
    }
}

TEST_F(AppHashroom, FirstRunCreatesTheSaveAndTheNextRunLoadsItUnchanged) {
    fs::path script = writeScript("quit\n");
    // Both runs use the same arguments, so the save left by the first is what makes the second
    // load instead of create.
    const std::string args = headless() + " --exec " + shellQuoted(script.string());
    const fs::path save = folder / "data" / "SavedGame.json";

    RunResult first = runGame(args);
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(has(first, "[info] Playbase: Game save file successfully created at: " + save.string()))
        << ::testing::PrintToString(first.lines);
    // Fatal, since the second run has nothing to load without this file.
    ASSERT_TRUE(fs::exists(save));
    const std::string written = engine::readFile(save).value_or("");

    RunResult second = runGame(args);
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(has(second, "[info] Playbase: Game save file successfully loaded from: " + save.string()))
        << ::testing::PrintToString(second.lines);
    // A save that failed its check would be reset and replaced, so this warning must be absent
    // even though the run exits with 0.
    for (const auto& line : second.lines) EXPECT_EQ(line.find("modification detected"), std::string::npos) << line;
    // Quitting straight away leaves the file byte for byte the same. A start that enters GamePlay,
    // as in GameRunTest, adds a date.
    EXPECT_EQ(engine::readFile(save).value_or(""), written);
}

TEST_F(AppHashroom, TheStartupExampleBeginsAtTheSplashAndPassesTheMenuAndTheLoadingScreen) {
    // The example, then a look at the room's HUD before it quits.
    std::string example = engine::readFile(std::string(HR_EXAMPLES_DIR) + "/startup.txt").value_or("");
    // Guards the replacement below: if the text were missing, rfind would return npos and replace
    // would throw.
    ASSERT_NE(example.find("\nquit"), std::string::npos);
    // The last quit is taken, and 5 is the length of "\nquit". An ending "wait 1\nquit" becomes
    // "wait 1\ndump cashTxt\nquit".
    example.replace(example.rfind("\nquit"), 5, "\ndump cashTxt\nquit");
    fs::path script = writeScript(example);
    RunResult r = runGame(headless() + " --seed 3 --exec " + shellQuoted(script.string()));
    EXPECT_EQ(r.status, 0);
    // Gives the position of the first line containing the text, or -1. Comparing positions then
    // checks the order of events.
    auto index = [&](const std::string& part) {
        for (std::size_t i = 0; i < r.lines.size(); ++i)
            if (r.lines[i].find(part) != std::string::npos) return int(i);
        return -1;
    };
    const int splash = index("[info] BrandLogo (active)");
    const int notification = index("[info] [notification] notification-default every 24 h: ");
    const int menu = index("Placement Name : MainMenu");
    const int loading = index("Placement Name : LoadingScreen");
    const int bar = index("[info]   LoadingBarFill (active) fill=");
    const int room = index("[info] cashTxt (active)");
    // Needs its own check: a missing splash gives -1, and any menu line would still come after
    // that. The later stages need none, since being greater than a found position means they were
    // found.
    EXPECT_GE(splash, 0) << ::testing::PrintToString(r.lines);
    EXPECT_GE(notification, 0);
    EXPECT_GT(menu, splash);
    EXPECT_GT(loading, menu);
    EXPECT_GT(bar, loading);
    EXPECT_GT(room, bar) << "arrives in the room";
}

TEST_F(AppHashroom, TestAdNetworkIsDrivenFromAScriptAndAnalyticsLandInTheDataFolder) {
    // Consent settled earlier, so the run asks no outside service about the region.
    std::ofstream(folder / "data" / "Preferences.json") << R"({"int": {"ConsentGiven": 1}, "float": {}, "string": {}})";
    // The game makes and starts its own mediation controller: no "ad start" first.
    fs::path script = writeScript("frames 1\n"
                                  "wait 2\n"
                                  "ad close\n" // the app-open ad of the first start, if one is up
                                  "ad show rewarded\n"
                                  "ad complete\n"
                                  "ad show interstitial forced\n"
                                  "wait 1.5\n"
                                  "ad close\n"
                                  "ad close\n"
                                  "quit\n");
    RunResult r = runGame(headless() + " --exec " + shellQuoted(script.string()));
    EXPECT_EQ(r.status, 0);
    for (const char* line :
         {"[info] [ad] rewarded video shown", "[info] [ad] rewarded video watched to the end", "[info] [ad] interstitial shown",
          "[info] [ad] interstitial closed", "[error] line 9: ad: no ad is on screen"})
        EXPECT_TRUE(has(r, line)) << line << "\n" << ::testing::PrintToString(r.lines);
    // The file is searched as plain text, so the adType check depends on there being no space
    // after the colon.
    std::ifstream in(folder / "data" / "analytics.jsonl");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"RewardReceived\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"adType\":\"Interstitial\""), std::string::npos) << text;
}

TEST_F(AppHashroom, DesktopCommandsRunHeadlessSayTheyNeedTheWindow) {
    // Both desktop commands are reported with their line numbers and the script goes on to its
    // quit, so the exit status stays 0.
    fs::path script = writeScript("scene Empty\nscreenshot shot.png\nresize 800 600\nquit\n");
    RunResult r = runGame(headless() + " --exec " + shellQuoted(script.string()));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r, "[error] line 2: screenshot: needs the desktop window; this run is headless"))
        << ::testing::PrintToString(r.lines);
    EXPECT_TRUE(has(r, "[error] line 3: resize: needs the desktop window; this run is headless"));
}

TEST_F(AppHashroom, HelpPrintsTheUsageOnStdoutWithEveryOption) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        // "--seed many" alone is a bad option with status 2, so status 0 shows that help is
        // handled first.
        RunResult r = runGame(std::string(flag) + " --seed many"); // nothing after it is read
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(r.lines.empty());
        // rfind with position 0 looks just at the start of the line and returns 0 on a match.
        EXPECT_EQ(r.lines[0].rfind("usage: hashroom", 0), 0u) << r.lines[0];
        std::string all;
        for (const auto& l : r.lines) all += l + "\n";
        // The search text begins with a newline and two spaces, so an option has to open a line of
        // its own; a mention inside another option's text does not count.
        for (const char* option : {"--headless", "--data-dir DIR", "--exec FILE", "--seed N", "--strict", "--date YYYY-MM-DD",
                                   "--server URL", "--log-dir DIR", "--help"})
            EXPECT_NE(all.find(std::string("\n  ") + option), std::string::npos) << option << " is not explained:\n" << all;
    }
    EXPECT_FALSE(fs::exists(folder / "data" / "SavedGame.json"));
}

// The log file holds what stdout showed, each line with its time; stdout is unchanged.
TEST_F(AppHashroom, EachRunLeavesATimestampedLogAndTheLastRunsAreKept) {
    fs::path script = writeScript("scene Empty\nbogus thing\nquit\n");
    const std::string args = headless() + " --exec " + shellQuoted(script.string());
    RunResult first = runGame(args);
    ASSERT_EQ(first.status, 0);
    // With the first run before and the last one after, this makes seven runs, two more than the
    // number of logs kept.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(runGame(args).status, 0);
    RunResult last = runGame(args);
    ASSERT_EQ(last.status, 0);

    // The newest log has the name without a number, so it belongs to the last run and can be
    // compared with that run's stdout.
    std::ifstream in(folder / "logs" / "hashroom.log");
    std::vector<std::string> logged;
    for (std::string line; std::getline(in, line);) logged.push_back(line);
    // Equal sizes are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(logged.size(), last.lines.size()) << ::testing::PrintToString(logged);
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // "2026-12-24T19:50:00.123Z " and then the line as stdout had it.
        ASSERT_GT(logged[i].size(), 25u);
        // The date fills positions 0 to 9, so the T is at 10. The time ends with Z at 23, a space
        // follows at 24, and the text starts at 25.
        EXPECT_EQ(logged[i][10], 'T');
        EXPECT_EQ(logged[i].substr(23, 2), "Z ");
        EXPECT_EQ(logged[i].substr(25), last.lines[i]);
    }
    EXPECT_EQ(last.lines[0].rfind("[", 0), 0u) << "stdout keeps its plain lines: " << last.lines[0];
    // The five kept logs are the unnumbered file and numbers 1 to 4; a higher number is an older
    // run.
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(fs::exists(folder / "logs" / ("hashroom.log." + std::to_string(n)))) << n;
    EXPECT_FALSE(fs::exists(folder / "logs" / "hashroom.log.5")) << "seven runs keep the last five";
}

TEST_F(AppHashroom, EmptyDataDirIsABadOption) {
    fs::path script = writeScript("quit\n");
    // The quotes pass an argument that is present but empty, unlike an option with no value after
    // it. headless() is not used because it would supply a valid data folder.
    RunResult r = runGame("--headless --data-dir '' --exec " + shellQuoted(script.string()));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.lines.empty()) << "nothing ran: " << ::testing::PrintToString(r.lines);
}

// A second game on a folder in use says so and leaves the save alone.
TEST_F(AppHashroom, SecondGameOnTheSameDataFolderExitsWithoutTouchingTheSave) {
    fs::path script = writeScript("quit\n");
    const std::string args = headless() + " --exec " + shellQuoted(script.string());
    const fs::path save = folder / "data" / "SavedGame.json";
    // This run creates the save and the log that the checks below compare against.
    ASSERT_EQ(runGame(args).status, 0);
    const std::string written = engine::readFile(save).value_or("");
    ASSERT_FALSE(written.empty());

    {
        std::string error;
        // The test process itself holds the lock, so the message must give this process's pid. The
        // lock lasts until held goes out of scope at the end of the block.
        auto held = engine::DataFolderLock::acquire(folder / "data", &error);
        ASSERT_TRUE(held) << error;
        // Text the game would not write itself: had the second game reset or saved, it would be
        // gone.
        engine::writeFileAtomic(save, "{\"held\": true}");
        // Kept to show that the refused start does not rotate the logs. Otherwise this text would
        // move to hashroom.log.1 and a new log would take its place.
        const std::string runningLog = engine::readFile(folder / "logs" / "hashroom.log").value_or("");
        ASSERT_FALSE(runningLog.empty());
        RunResult second = runGame(args);
        // 3 stands for a folder in use, apart from the 2 of bad options.
        EXPECT_EQ(second.status, 3);
        // Exactly one line: the refusal is all that reaches stdout, and the check below reads that
        // line by index.
        ASSERT_EQ(second.lines.size(), 1u) << ::testing::PrintToString(second.lines);
        EXPECT_NE(second.lines[0].find("[error] hashroom: the data folder \"" + (folder / "data").string() +
                                       "\" is in use by another running game (pid " + std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << second.lines[0];
        EXPECT_EQ(engine::readFile(save).value_or(""), "{\"held\": true}") << "the save is untouched";
        EXPECT_EQ(engine::readFile(folder / "logs" / "hashroom.log").value_or(""), runningLog)
            << "the running game's log stays where it is";
        EXPECT_FALSE(fs::exists(folder / "logs" / "hashroom.log.1"));
        // The real save goes back while the lock is still held, so the third run has a valid file
        // to load.
        engine::writeFileAtomic(save, written);
    }
    // The lock goes with its holder, also a killed one: the next game starts normally.
    RunResult third = runGame(args);
    EXPECT_EQ(third.status, 0);
    EXPECT_TRUE(has(third, "[info] Playbase: Game save file successfully loaded from: " + save.string()));
}

// A first session shows the game's own pages first and the studio's cards only after them, each
// card lifting a real HUD or room object; the next session shows neither.
TEST_F(AppHashroom, TheStudiosTutorialCardsFollowTheGamesPagesOnTheFirstSessionOnly) {
    // Eight rounds of waiting and pressing Next, one for each card. The script has already waited
    // before it dumps the first card, so the leading wait is cut off where the deck is joined on;
    // 8 presses and 7 waits remain.
    std::string deck;
    for (int i = 0; i < 8; ++i) deck += "wait 1.1\npress TutorialNextBtn\n";
    fs::path script = writeScript("scene GamePlay\n"
                                  "wait 2\n"
                                  "dump GameTutorial\n"
                                  "press TutorialNextBtn\n"
                                  "press TutorialNextBtn\n"
                                  "press TutorialDoneBtn\n"
                                  "dump tutorialPanel\n"
                                  "wait 1.1\n"
                                  "dump TutorialPanel\n" +
                                  deck.substr(std::string("wait 1.1\n").size()) +
                                  "dump Controls\n"
                                  "quit\n");
    // The server address is one where no server answers, so the run does not depend on a network
    // and its http warnings are expected.
    const std::string args = headless() + " --seed 2 --server http://127.0.0.1:1/ --exec " + shellQuoted(script.string());
    RunResult first = runGame(args);
    ASSERT_EQ(first.status, 0);
    // Returns the position of the first line equal to the text, or -1. Indentation counts: a
    // dumped object's children are indented by two more spaces than the object itself.
    auto at = [&](const RunResult& r, const std::string& line) {
        for (std::size_t i = 0; i < r.lines.size(); ++i)
            if (r.lines[i] == line) return int(i);
        return -1;
    };
    for (const auto& line : first.lines) {
        EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
        // The server is out of reach on purpose: its failed requests are the only warnings.
        if (line.rfind("[warning] http: ", 0) == 0) continue;
        EXPECT_EQ(line.rfind("[warning]", 0), std::string::npos) << line;
    }
    // While the pages show, the cards wait unseen.
    EXPECT_GE(at(first, "[info] GameTutorial (inactive)"), 0) << ::testing::PrintToString(first.lines);
    // tutorialPanel and TutorialPanel are two objects that differ in the first letter's case: the
    // first holds the game's pages, the second the studio's cards.
    EXPECT_GE(at(first, "[info] tutorialPanel (inactive)"), 0) << "the pages are gone before the first card";
    // The first card, with the walking control lifted onto the panel; back home after the last.
    const int card = at(first, "[info] TutorialPanel (active)");
    // Fatal, because the next check reads the line after this one.
    ASSERT_GE(card, 0) << ::testing::PrintToString(first.lines);
    EXPECT_EQ(first.lines[std::size_t(card) + 1], "[info]   TutorialCard1 (active)");
    EXPECT_GE(at(first, "[info]   Joystick (active)"), card) << ::testing::PrintToString(first.lines);
    const int controls = at(first, "[info] Controls (active)");
    ASSERT_GT(controls, card);
    // Keeps the read two lines further down inside the output.
    ASSERT_LT(std::size_t(controls) + 2, first.lines.size());
    // The first line after Controls is the touchpad and the second the joystick, so the joystick
    // has returned to its old place among its siblings, not just to the same parent.
    EXPECT_EQ(first.lines[std::size_t(controls) + 2], "[info]   Joystick (active)") << "back, after the touchpad";
    const std::string save = engine::readFile(folder / "data" / "SavedGame.json").value_or("");
    // The flag is cleared in the save, so the second run on this folder is no longer a first
    // session. The text is matched with a space after the colon, as the save is written.
    EXPECT_NE(save.find("\"IsFristTime\": false"), std::string::npos) << save;

    RunResult second = runGame(args);
    EXPECT_EQ(second.status, 0);
    EXPECT_GE(at(second, "[error] line 3: dump: no object named \"GameTutorial\""), 0) << ::testing::PrintToString(second.lines);
}

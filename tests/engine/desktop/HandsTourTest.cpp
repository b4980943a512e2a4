// A first session played by hand: the real game in a virtual X display, fed one console line at
// a time, and after the start only what a player's hands do (keys, mouse motion, clicks, text):
// menu, room, desk, store, boxes, rack and parts, mining, the wallet, a sale, the day's bill,
// a loan paid by a rewarded video, and the pause menu back to the main menu. The menu's Share,
// Rate us and More games answer in dialogues clicked like the rest, and every screen passed is
// laid out through the layout check at three window sizes.

#include <gtest/gtest.h>

#include "HandsGame.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using hands::Game;
using hands::haveXvfb;
using hands::waitFor;

// The session is one chain of && whose stages run left to right. Each lambda is called on the
// spot, so its result is known before stage() records it, and the first false keeps every later
// stage from running.
TEST(HandsTour, AFirstSessionPlayedWithKeysMouseAndClicksOnly) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); hands tour skipped";
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    const fs::path dir = fs::temp_directory_path() / ("hr_hands_tour_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // These two outlive the block below because the folder may go only after the Game in that
    // block is destroyed and its process has ended.
    bool ok = false;
    std::vector<std::string> layoutFaults;
    {
        Game game(dir / "data");
        ASSERT_TRUE(game.started());
        // The layout check over the screen as it stands; its fault lines are kept for the end.
        auto checkLayout = [&](const std::string& screen) {
            // A fault does not stop the session; the lines collect in layoutFaults and fail the
            // test after the last stage reached.
            for (const std::string& l : game.run("layoutcheck " + screen))
                if (l.rfind("[warning] layoutcheck ", 0) == 0 || l.rfind("[error]", 0) == 0) layoutFaults.push_back(l);
        };
        // The dialogue on screen: its title, then a click on the button captioned `button`.
        auto answer = [&](const std::string& title, const std::string& button) {
            // The title must match exactly. The button is then found by its caption among
            // DialogButton0 to DialogButton2, so its position does not matter.
            if (!waitFor(game, "DialogWindow", 2) || game.textOf("DialogTitle") != title) return false;
            for (int i = 0; i < 3; ++i)
                if (game.textOf("DialogButton" + std::to_string(i)) == button)
                    return game.clickOn("DialogButton" + std::to_string(i));
            return false;
        };
        // Searches everything logged since the game started, so a text proves a stage's effect
        // only if no earlier stage could have written it.
        auto logged = [&](const std::string& text) { return game.log().find(text) != std::string::npos; };
        // Each stage needs the ones before; the first that fails ends the session.
        std::vector<std::string> reached;
        // Records the name only on success, so the last entry in the report is the stage just
        // before the one that failed.
        auto stage = [&](const std::string& name, bool done) {
            if (done) reached.push_back(name);
            return done;
        };
        // The order matters in three places: parts[i] is bought under tabs[i], the rack must come
        // first, and the index becomes part of the object's name, as in "Entry GPU #6".
        const std::vector<std::string> parts = {"Open Frame Rack", "Basic Motherboard", "Bronze 500W Supply", "Dual Core CPU",
                                                "4GB RAM",         "128GB SSD",         "Entry GPU"};
        const std::vector<std::string> tabs = {"Rack", "MB", "PSU", "CPU", "RAM", "SSD", "GPU"};
        ok = stage("the app-open ad closed by its button",
                   waitFor(game, "TestAdCloseBtn", 10) && game.clickOn("TestAdCloseBtn")) &&
             stage("the menu after the splash", waitFor(game, "SurvivalButton", 10)) &&
             stage("Share shows the link; Copy link puts it on the clipboard and thanks for sharing",
                   [&] {
                       checkLayout("menu");
                       if (!game.clickOn("ShareBtn") || !waitFor(game, "DialogWindow", 2)) return false;
                       if (game.textOf("DialogMessage").find("https://pelworth.example/hashroom") == std::string::npos)
                           return false;
                       checkLayout("share");
                       // Two dialogues follow each other: the first click must log the copy and
                       // bring up the second, which must then close. The titles are compared as
                       // the game spells them.
                       return answer("Share", "Copy link") &&
                              logged("native: copied 'https://pelworth.example/hashroom' to the clipboard") &&
                              answer("Share Successfull", "Ok") && !game.uirect("DialogWindow");
                   }()) &&
             stage("Rate us leads to the store page, opened in the browser",
                   [&] {
                       if (!game.clickOn("RateUs") || !answer("Rate Hashroom", "Open store page")) return false;
                       checkLayout("opened-link");
                       // Checking that no dialogue is left matters for the next stage, which
                       // starts with a click on the menu.
                       return answer("Opened in your browser", "Ok") && !game.uirect("DialogWindow");
                   }()) &&
             stage("More games opens the studio's page and says so",
                   [&] {
                       if (!game.clickOn("MoreGames") || !answer("Opened in your browser", "Ok")) return false;
                       // The browser runs on its own; it has had its address a moment later.
                       for (int i = 0; i < 20 && game.opened().find("/games") == std::string::npos; ++i) ::usleep(100000);
                       // Compares the whole file, so the store page from the stage before must
                       // come first, the studio's page second, and nothing else may have been
                       // opened, by Share for instance.
                       return game.opened() == "https://pelworth.example/hashroom\nhttps://pelworth.example/games\n";
                   }()) &&
             stage("the menu's panels opened and closed by their buttons",
                   [&] {
                       // Each pair is the menu button that opens a panel and the button inside it
                       // that closes it. Seeing the second one is the proof that the panel opened.
                       const std::pair<const char*, const char*> panels[] = {{"SettingsBtn", "DiscardSettingsBtn"},
                                                                             {"GameStore", "CloseStoreBtn"},
                                                                             {"InfoBtn", "InfoCloseBtn"},
                                                                             {"ExitBtn", "ExitNoBtn"}};
                       for (const auto& [open, close] : panels) {
                           if (!game.clickOn(open) || !waitFor(game, close, 2)) return false;
                           checkLayout(std::string("menu-") + open);
                           if (!game.clickOn(close)) return false;
                           // Gives the closed panel a moment to go before the next menu button is
                           // clicked.
                           game.run("wait 0.3");
                       }
                       return static_cast<bool>(game.uirect("SurvivalButton"));
                   }()) &&
             stage("the menu worked by keys alone: Tab and Enter open Settings, Escape closes it, Enter on Close shuts the store",
                   [&] {
                       // The clicks before left no focus: the first Tab lands on the menu's first button.
                       auto keys = [&](const char* key, int times) {
                           // Each press is a console line of its own. The check on lost() stops
                           // the presses once the game no longer answers.
                           for (int i = 0; i < times && !game.lost(); ++i) game.run(std::string("key ") + key);
                           game.run("frames 2");
                       };
                       // With the first Tab on the menu's first button, the third lands on
                       // Settings; the panel that Return opens confirms it.
                       keys("Tab", 3);
                       keys("Return", 1);
                       if (!waitFor(game, "DiscardSettingsBtn", 2)) return false;
                       checkLayout("keys-settings");
                       keys("Escape", 1);
                       // Escape must close the panel and leave the menu showing; either one alone
                       // is not enough.
                       if (game.uirect("DiscardSettingsBtn") || !game.uirect("SettingsBtn")) return false;
                       // The focus stayed on Settings: one Tab on is the store.
                       keys("Tab", 1);
                       keys("Return", 1);
                       if (!waitFor(game, "CloseStoreBtn", 2)) return false;
                       // Inside the store the keys walk its four items, then its Close.
                       keys("Tab", 5);
                       // Return falls on Close after five Tabs, four for the items and one more.
                       // If the store had another number of items, this would press something else
                       // and the stage would fail.
                       keys("Return", 1);
                       game.run("wait 0.3");
                       return !game.uirect("CloseStoreBtn") && game.uirect("GameStore");
                   }()) &&
             stage("into the free room by the Survival button", game.clickOn("SurvivalButton") && waitFor(game, "cashTxt", 20)) &&
             stage("through the first-session pages",
                   [&] {
                       checkLayout("tutorial-page");
                       // The three pages need two clicks on Next and one on Done, in that order; a
                       // button that is not showing ends the stage at once.
                       for (const char* b : {"TutorialNextBtn", "TutorialNextBtn", "TutorialDoneBtn"})
                           if (!game.clickOn(b)) return false;
                       return !game.uirect("TutorialDoneBtn");
                   }()) &&
             stage("a studio card holds the room: no walking or using until its Next",
                   [&] {
                       if (!waitFor(game, "TutorialNextBtn", 5)) return false;
                       // Where the computer appears on screen serves as a measure of the player's
                       // position and view: a step or a turn would normally shift its pixel.
                       const std::optional<hands::Point> before = game.project("Computer");
                       game.run("click 640 600");
                       game.run("key W 0.6");
                       game.run("key E");
                       game.run("wait 0.8");
                       const std::optional<hands::Point> after = game.project("Computer");
                       // Both readings must exist and agree to the pixel, the card must still be
                       // up, and the missing LeaveComputer shows that E did not start the
                       // computer.
                       return before && after && before->x == after->x && before->y == after->y &&
                              game.uirect("TutorialNextBtn") && !game.uirect("LeaveComputer");
                   }()) &&
             stage("the studio's cards read and closed, one after another",
                   [&] {
                       // Each card holds the game slowed until its Next; the next one follows a moment later.
                       int misses = 0, read = 0;
                       // The number of cards is not fixed here. Four looks in a row without a Next
                       // button, a second apart, count as the end, and twelve cards are the upper
                       // limit so the loop cannot run on.
                       while (misses < 4 && read < 12) {
                           // Only the first card is checked, before it is clicked away; the check
                           // is skipped if it has not come up yet.
                           if (read == 0 && game.uirect("TutorialNextBtn")) checkLayout("tutorial-card");
                           if (game.clickOn("TutorialNextBtn")) {
                               ++read;
                               misses = 0;
                           } else {
                               ++misses;
                           }
                           game.run("wait 1");
                       }
                       // At least one card must have been read, so a run in which none appeared
                       // does not pass as finished.
                       return read > 0 && !game.uirect("TutorialPanel");
                   }()) &&
             stage("a click into the room takes the pointer; walked to the desk",
                   [&] {
                       checkLayout("room");
                       // The click comes before walkTo() because aiming works by mouse motion,
                       // which needs the pointer held by the room.
                       game.run("click 640 600");
                       return game.walkTo("Computer", "useCompBtn");
                   }()) &&
             stage("E uses the computer",
                   [&] {
                       game.run("key E");
                       game.run("wait 1.2");
                       checkLayout("computer");
                       return static_cast<bool>(game.uirect("OpenWebBrowser"));
                   }()) &&
             stage("the starter rig bought in the store",
                   [&] {
                       if (!game.clickOn("OpenWebBrowser")) return false;
                       checkLayout("browser");
                       if (!game.clickOn("OpenOnlineStore")) return false;
                       checkLayout("store");
                       // The tab is clicked before its part each time, because the part's button
                       // has to be showing for clickOn() to find it.
                       for (std::size_t i = 0; i < parts.size(); ++i)
                           if (!game.clickOn(tabs[i]) || !game.clickOn(parts[i])) return false;
                       return true;
                   }()) &&
             stage("Escape backs out window by window, then leaves the computer",
                   [&] {
                       // Store, browser, desktop: one level per press, and the computer keeps its desktop
                       // until the last.
                       int presses = 0;
                       // At most five presses. After each one, either the computer has been left
                       // or the desktop's browser button must still be there; a computer without
                       // its desktop fails the stage.
                       while (game.uirect("LeaveComputer") && presses < 5) {
                           game.run("key Escape");
                           ++presses;
                           if (game.uirect("LeaveComputer") && !game.uirect("OpenWebBrowser")) return false;
                       }
                       game.run("wait 1.2");
                       // Needing two presses or more rules out a single Escape that drops straight
                       // from the store into the room.
                       return presses >= 2 && !game.uirect("LeaveComputer");
                   }()) &&
             stage("every box opened where it stands",
                   [&] {
                       // The pointer was free while the computer was in use, so the room has to
                       // take it again before any aiming.
                       game.run("click 640 600");
                       // Seven boxes, "Box #0" to "Box #6", one for each entry in parts.
                       for (int i = 0; i < 7; ++i) {
                           if (!game.use("Box #" + std::to_string(i), "BoxOpenBtn")) return false;
                           game.run("wait 0.5");
                       }
                       return true;
                   }()) &&
             stage("the rack carried to a table and placed",
                   [&] {
                       // The rack is placed before any other part is touched, since the next stage
                       // attaches the parts to it by this same name.
                       if (!game.use("Open Frame Rack #0", "PickBtn")) return false;
                       game.run("wait 0.5");
                       if (!game.use("Table", "PlaceRackBtn")) return false;
                       game.run("wait 1");
                       return true;
                   }()) &&
             stage("each part carried to the rack and attached",
                   [&] {
                       // Starts at 1 because the rack, index 0, is already in place. The first
                       // round fetches "Basic Motherboard #1", and each part is attached before
                       // the next is picked up.
                       for (std::size_t i = 1; i < parts.size(); ++i) {
                           if (!game.use(parts[i] + " #" + std::to_string(i), "PickBtn")) return false;
                           game.run("wait 0.5");
                           if (!game.use("Open Frame Rack #0", "AttachBtn")) return false;
                           game.run("wait 0.5");
                       }
                       return true;
                   }()) &&
             stage("the operating system installed and mining started",
                   [&] {
                       if (!game.use("Computer", "useCompBtn")) return false;
                       game.run("wait 1.2");
                       if (!game.clickOn("OpenMinngManager")) return false;
                       checkLayout("mining-manager");
                       if (!game.clickOn("InstallOS")) return false;
                       // The install runs for a while; its Done button is clicked only after three
                       // seconds, and without it the stage fails.
                       game.run("wait 3");
                       // StopMinig showing in place of a reply is the sign that mining really
                       // began.
                       if (!game.clickOn("osDoneBtn") || !game.clickOn("StartMining") || !waitFor(game, "StopMinig", 2))
                           return false;
                       checkLayout("mining");
                       return true;
                   }()) &&
             stage("the coins claimed into the wallet",
                   [&] {
                       // Ten seconds of mining, so that there is something to claim and, in the
                       // next stage, 0.1 to sell.
                       game.run("wait 10");
                       return game.clickOn("AddCoinsToWallet");
                   }()) &&
             stage("coins sold on the exchange",
                   [&] {
                       game.run("key Escape");
                       if (!game.clickOn("OpenExchange")) return false;
                       checkLayout("exchange");
                       // The click puts the focus in the amount field; without it the typed text
                       // would have nowhere to go.
                       if (!game.clickOn("inputValue")) return false;
                       game.run("text 0.1");
                       game.run("key Return");
                       // The sale's own word on the HUD.
                       return game.clickOn("ExchangeCurrancy") && game.log().find("coins is Convert to") != std::string::npos;
                   }()) &&
             stage("the day's bill paid",
                   [&] {
                       game.run("key Escape");
                       game.run("key Escape");
                       // The wait below comes to 29 times 10, or 290 seconds. As a single line it
                       // would pass the 120 seconds after which run() gives the game up as lost.
                       game.run("wait 1.2");
                       // The day ends after its length in real time; the bill falls due then.
                       // Ten seconds a line: a slow software renderer still answers each one in time.
                       for (int i = 0; i < 29 && !game.lost(); ++i) game.run("wait 10");
                       // Interval ads come up meanwhile: a player closes each one.
                       for (int i = 0; i < 3 && game.uirect("TestAdCloseBtn"); ++i) game.clickOn("TestAdCloseBtn");
                       if (!game.use("Computer", "useCompBtn")) return false;
                       game.run("wait 1.2");
                       // The log must show that the day has ended before the bill is opened;
                       // otherwise there would be nothing due to pay.
                       if (game.log().find("Day Complete. Pay Day expense to continue minning!") == std::string::npos)
                           return false;
                       if (!game.clickOn("OpenBill")) return false;
                       checkLayout("bill");
                       return game.clickOn("PayBills") &&
                              game.log().find("is paid. Now you can start mining!") != std::string::npos;
                   }()) &&
             stage("a loan taken with a rewarded video watched to its end",
                   [&] {
                       // The bill's page links to the loan's; the cash counter is read before and after.
                       const double before = std::strtod(game.textOf("cashTxt").c_str(), nullptr);
                       if (!game.clickOn("CheckLoan") || !game.uirect("LoanOfferWin")) return false;
                       checkLayout("loan");
                       // strtod gives 0 for a text that does not start with a number, so the check
                       // on the amount below also catches an empty or unreadable label.
                       const double amount = std::strtod(game.textOf("loanValue").c_str(), nullptr);
                       if (amount <= 0 || !game.clickOn("ShowRewardVideo") || !waitFor(game, "TestAdCloseBtn", 3)) return false;
                       // Its count-down runs on real seconds; watched to its end the video pays and
                       // goes. A player who still sees its button closes it.
                       if (game.textOf("TestAdCountdown").find("Reward in") == std::string::npos) return false;
                       checkLayout("rewarded-video");
                       game.run("wait 6");
                       if (game.uirect("TestAdCloseBtn")) game.clickOn("TestAdCloseBtn");
                       game.run("wait 0.5");
                       checkLayout("loan-taken");
                       const double after = std::strtod(game.textOf("cashTxt").c_str(), nullptr);
                       // The cash must have grown by the loan's amount to within a cent. With 500
                       // before and a loan of 200, only about 700 passes, so a loan paid twice or
                       // not at all fails.
                       return !game.uirect("TestAdCloseBtn") && game.uirect("LoanSuccess") &&
                              std::abs(after - before - amount) < 0.01;
                   }()) &&
             stage("Escape pauses, Escape resumes; the pause menu goes back to the main menu", [&] {
                 // Leaves whatever windows the loan stage left open, at most four presses, because
                 // Escape opens the pause menu only from the room.
                 for (int i = 0; i < 4 && game.uirect("LeaveComputer"); ++i) game.run("key Escape");
                 game.run("wait 1.2");
                 for (int i = 0; i < 3 && game.uirect("TestAdCloseBtn"); ++i) game.clickOn("TestAdCloseBtn");
                 game.run("key Escape");
                 if (!game.uirect("ResumeBtn")) return false;
                 checkLayout("pause-menu");
                 game.run("key Escape");
                 if (game.uirect("ResumeBtn")) return false;
                 // The second Escape resumed the game, so a third is needed to bring the pause
                 // menu back before its main menu button can be clicked.
                 game.run("key Escape");
                 if (!game.clickOn("PauseMainMenuBtn") || !waitFor(game, "PlayBtn", 10)) return false;
                 checkLayout("menu-again");
                 return true;
             }());
        // Where it stopped, for whoever reads the kept folder.
        if (!ok) game.run("screenshot \"" + (dir / "stopped.png").string() + "\"");
        std::string path;
        for (const std::string& r : reached) path += "\n  reached: " + r;
        // The message carries the stages reached and at most the last 6000 characters of the log;
        // the full log goes to run.log.
        EXPECT_TRUE(ok) << "the session stopped after:" << path << "\n"
                        << (game.lost() ? "the game stopped answering\n" : "")
                        << game.log().substr(game.log().size() > 6000 ? game.log().size() - 6000 : 0);
        std::string faults;
        for (const std::string& f : layoutFaults) faults += "\n  " + f;
        // A separate expectation, so a session played to its end still fails when a screen on the
        // way had layout faults.
        EXPECT_TRUE(layoutFaults.empty()) << "the screens passed have layout faults (screenshots in "
                                          << (dir / "data" / "screenshots") << "):" << faults;
        std::ofstream(dir / "run.log") << game.log() << path << faults << "\n";
    }
    // The Game above is destroyed by now, so nothing is still writing here. After a failure the
    // folder stays, with its log and screenshots.
    if (ok && layoutFaults.empty()) fs::remove_all(dir);
}

TEST(WindowHabits, F12ShootsIntoTheDataFolderAndTheWindowKeepsItsSizeForTheNextRun) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); window habits skipped";
    const fs::path dir = fs::temp_directory_path() / ("hr_window_habits_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Takes the size from the end of the screenshot's log line, after the last space, for example
    // "1280x720". It is empty when no such line came, which then fails the comparison.
    auto sizeOf = [&](Game& game) {
        std::string size;
        for (const std::string& l : game.run("screenshot \"" + (dir / "probe.png").string() + "\""))
            if (l.rfind("[info] screenshot ", 0) == 0) size = l.substr(l.rfind(' ') + 1);
        return size;
    };
    {
        Game game(dir / "data");
        ASSERT_TRUE(game.started());
        EXPECT_EQ(sizeOf(game), "1280x720") << "a first run opens at the default size";
        game.run("key F12");
        game.run("key F12");
        std::size_t shots = 0;
        // With an error code, a missing screenshots folder gives no entries and a count of 0
        // instead of an exception.
        std::error_code ec;
        // The size limit leaves out empty or barely started files. The probe pictures of sizeOf()
        // lie one level up, so they do not add to the count.
        for (const auto& e : fs::directory_iterator(dir / "data" / "screenshots", ec))
            if (e.path().extension() == ".png" && fs::file_size(e.path()) > 1000) ++shots;
        EXPECT_EQ(shots, 2u) << "two presses, two pictures, none overwritten\n" << game.log();
        // Neither 1000 nor 600 is a default, so finding them in the next run can only come from
        // the remembered size.
        game.run("resize 1000 600");
        game.run("frames 2");
    }
    {
        // Read between the two games: the first one's destructor has waited for its process to
        // end, so the file is no longer being written.
        std::ifstream in(dir / "data" / "window.json");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("\"width\": 1000"), std::string::npos) << text.str();
        Game game(dir / "data");
        EXPECT_EQ(sizeOf(game), "1000x600") << "the next run opens as the last one closed";
    }
    // A broken memory is reported and the default size taken.
    std::ofstream(dir / "data" / "window.json") << "{\"width\": 5, \"height\": \"tall\"}";
    {
        Game game(dir / "data");
        game.run("key F3");
        EXPECT_EQ(sizeOf(game), "1280x720");
        EXPECT_NE(game.log().find("ignoring the remembered size"), std::string::npos);
    }
    // Expectations do not stop the test, so the folder is removed only if none of them failed.
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// Follows the window through two games: in and out of fullscreen, closed while fullscreen, opened
// again and closed as a window. The remembered file is read after each.
TEST(WindowHabits, F11FillsTheScreenAndASecondF11GivesTheWindowItsSizeBack) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); fullscreen skipped";
    const fs::path dir = fs::temp_directory_path() / ("hr_fullscreen_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A screen larger than the window, so the two sizes tell apart.
    const std::string screen = "1600x900x24";
    auto sizeOf = [&](Game& game) {
        std::string size;
        for (const std::string& l : game.run("screenshot \"" + (dir / "probe.png").string() + "\""))
            if (l.rfind("[info] screenshot ", 0) == 0) size = l.substr(l.rfind(' ') + 1);
        return size;
    };
    // Meant to be called after a Game's block has ended, when its process is gone. A missing file
    // gives an empty text, which fails the searches below.
    auto remembered = [&] {
        std::ifstream in(dir / "data" / "window.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    {
        Game game(dir / "data", {}, screen);
        ASSERT_TRUE(game.started());
        // An assertion, not an expectation, because the later sizes mean nothing unless the window
        // starts at its default.
        ASSERT_EQ(sizeOf(game), "1280x720");
        game.run("key F11");
        game.run("frames 5");
        EXPECT_EQ(sizeOf(game), "1600x900") << "fullscreen is the whole display\n" << game.log();
        game.run("key F11");
        game.run("frames 5");
        EXPECT_EQ(sizeOf(game), "1280x720") << "back to the window's own size";
        // Goes fullscreen once more and stays there, so that this game is closed in that state.
        game.run("key F11");
        game.run("frames 5");
        EXPECT_EQ(sizeOf(game), "1600x900");
    }
    // Closed in fullscreen: the window's own size is kept, with the wish to open fullscreen.
    const std::string kept = remembered();
    // A width of 1600 here would mean the display's size had replaced the window's, and leaving
    // fullscreen in the next run would have no proper size to return to.
    EXPECT_NE(kept.find("\"width\": 1280"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"height\": 720"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"fullscreen\": true"), std::string::npos) << kept;
    {
        Game game(dir / "data", {}, screen);
        EXPECT_EQ(sizeOf(game), "1600x900") << "the next run opens fullscreen";
        // Back to a window before closing, so the file must now say false while the width is still
        // 1280.
        game.run("key F11");
        game.run("frames 5");
        EXPECT_EQ(sizeOf(game), "1280x720");
    }
    EXPECT_NE(remembered().find("\"fullscreen\": false"), std::string::npos) << remembered();
    EXPECT_NE(remembered().find("\"width\": 1280"), std::string::npos) << remembered();
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

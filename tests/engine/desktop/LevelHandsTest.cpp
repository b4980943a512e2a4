// Level mode played by hand: from the splash through the menu's Play, the level grid, the
// character pick and the loading screen into the room, the level's brief read and closed, its
// objective shown and moved on by reading the guide, then the pause menu's Home back to the
// main menu. Keys and clicks only; the driver reads `uirect` and `dump` to see.

#include <gtest/gtest.h>

#include "HandsGame.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using hands::Game;
using hands::haveXvfb;
using hands::waitFor;

TEST(LevelHands, LevelOneEnteredByClicksAndLeftByThePauseMenusHome) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); level hands skipped";
    const fs::path dir = fs::temp_directory_path() / ("hr_level_hands_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    bool ok = false;
    std::vector<std::string> layoutFaults;
    {
        Game game(dir / "data");
        ASSERT_TRUE(game.started());
        // The level's own panels (brief, objective line, timer) share the window with the guide.
        auto checkLayout = [&](const std::string& screen) {
            for (const std::string& l : game.run("layoutcheck " + screen))
                if (l.rfind("[warning] layoutcheck ", 0) == 0 || l.rfind("[error]", 0) == 0) layoutFaults.push_back(l);
        };
        std::vector<std::string> reached;
        auto stage = [&](const std::string& name, bool done) {
            if (done) reached.push_back(name);
            return done;
        };
        ok = stage("the app-open ad closed by its button",
                   waitFor(game, "TestAdCloseBtn", 10) && game.clickOn("TestAdCloseBtn") && !game.uirect("TestAdCloseBtn")) &&
             stage("the menu's Play opens the level grid",
                   waitFor(game, "PlayBtn", 10) && game.clickOn("PlayBtn") && waitFor(game, "1", 20)) &&
             // The grid's buttons are named after their numbers.
             stage("level 1 picked, then the character screen",
                   game.clickOn("1") && game.clickOn("NextBtn") && waitFor(game, "PlayLevel", 20)) &&
             stage("the first character plays; through the loading screen into the room",
                   [&] {
                       if (game.textOf("PlayerName").empty() || !game.clickOn("PlayLevel")) return false;
                       return waitFor(game, "HideLevelBriefBtn", 30);
                   }()) &&
             stage("the brief read and closed by its button",
                   [&] {
                       if (game.textOf("BriefingText").empty()) return false;
                       checkLayout("brief");
                       if (!game.clickOn("HideLevelBriefBtn")) return false;
                       game.run("wait 1");
                       return !game.uirect("HideLevelBriefBtn");
                   }()) &&
             stage("the objective is shown", game.uirect("ObjectiveText") && !game.textOf("ObjectiveText").empty()) &&
             stage("Escape over a guide page pauses, and Escape again comes back to the page",
                   [&] {
                       auto pageShown = [&] { return game.uirect("TutorialNextBtn") || game.uirect("TutorialDoneBtn"); };
                       for (int i = 0; i < 5 && !pageShown(); ++i) game.run("wait 1");
                       if (!pageShown()) return false;
                       game.run("key Escape");
                       if (!game.uirect("PauseRestartBtn")) return false;
                       game.run("key Escape");
                       return !game.uirect("PauseRestartBtn") && pageShown();
                   }()) &&
             stage("the guide read to its end moves the objective on",
                   [&] {
                       // Pages and cards, each read and closed by its button as it comes.
                       const std::string first = game.textOf("ObjectiveText");
                       // In the middle of its button, where a player aims.
                       // A card's Next stays where the last page had it, whatever its words: a
                       // second click in the same place is the next page's Next.
                       std::map<int, std::set<int>> nextAt; // x -> the tops seen there
                       auto pressSeen = [&](const std::string& name) {
                           const auto r = game.uirect(name);
                           if (r && name == "TutorialNextBtn") nextAt[static_cast<int>(r->x)].insert(static_cast<int>(r->y));
                           return r && game.clickOn(name);
                       };
                       int misses = 0, read = 0;
                       while (misses < 4 && read < 16) {
                           // The pause screen's interstitial may come up over the page a moment later.
                           if (game.uirect("TestAdCloseBtn")) game.clickOn("TestAdCloseBtn");
                           if (game.uirect("TutorialNextBtn") || game.uirect("TutorialDoneBtn"))
                               checkLayout("guide-" + std::to_string(read + 1));
                           if (pressSeen("TutorialNextBtn") || pressSeen("TutorialDoneBtn")) {
                               ++read;
                               misses = 0;
                           } else {
                               ++misses;
                           }
                           game.run("wait 1");
                       }
                       for (const auto& [x, tops] : nextAt)
                           if (tops.size() != 1) return false;
                       return read > 0 && !game.uirect("TutorialPanel") && game.textOf("ObjectiveText") != first;
                   }()) &&
             stage("Escape pauses with Restart and Home; Home goes back to the main menu", [&] {
                 // A click into the room takes the pointer, as a player starts walking.
                 game.run("click 640 400");
                 game.run("key Escape");
                 if (!game.uirect("PauseRestartBtn") || !game.uirect("PauseHomeBtn")) return false;
                 return game.clickOn("PauseHomeBtn") && waitFor(game, "PlayBtn", 20);
             }());
        if (!ok) game.run("screenshot \"" + (dir / "stopped.png").string() + "\"");
        std::string path;
        for (const std::string& r : reached) path += "\n  reached: " + r;
        EXPECT_TRUE(ok) << "the session stopped after:" << path << "\n"
                        << (game.lost() ? "the game stopped answering\n" : "")
                        << game.log().substr(game.log().size() > 6000 ? game.log().size() - 6000 : 0);
        std::ofstream(dir / "run.log") << game.log() << path << "\n";
        std::string faults;
        for (const std::string& f : layoutFaults) faults += "\n  " + f;
        EXPECT_TRUE(layoutFaults.empty()) << "the level's screens have layout faults (screenshots in " << (dir / "data").string()
                                          << "/screenshots):" << faults;
    }
    if (ok && layoutFaults.empty()) fs::remove_all(dir);
}

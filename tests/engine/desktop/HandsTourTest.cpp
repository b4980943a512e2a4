// A first session played by hand: the real game in a virtual X display, fed one console line at
// a time, and after the start only what a player's hands do (keys, mouse motion, clicks, text):
// menu, room, desk, store, boxes, rack and parts, mining, the wallet, a sale, the day's bill, and
// the pause menu back to the main menu.
// The driver reads `uirect` and `project` to know where to point, as a player's eyes would.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct Point {
    int x = 0, y = 0;
    bool front = true;
};

// The game with its console on a pipe: each line runs (with the frames it asks for) before the
// next is read, so the session is the same on every run.
class Game {
public:
    explicit Game(const fs::path& dataDir) {
        int toGame[2], fromGame[2];
        if (::pipe(toGame) != 0 || ::pipe(fromGame) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toGame[0], 0);
            ::dup2(fromGame[1], 1);
            ::dup2(fromGame[1], 2);
            ::close(toGame[1]);
            ::close(fromGame[0]);
            ::setpgid(0, 0);
            ::execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", HASHROOM_BINARY, "--data-dir", dataDir.c_str(),
                     "--seed", "1", "--date", "2026-01-05", "--exec", "/dev/stdin", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toGame[0]);
        ::close(fromGame[1]);
        in_ = toGame[1];
        out_ = fromGame[0];
    }
    ~Game() {
        if (pid_ <= 0) return;
        send("quit");
        ::close(in_);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                ::close(out_);
                return;
            }
            ::usleep(100000);
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(out_);
    }
    bool started() const { return pid_ > 0; }
    const std::string& log() const { return log_; }

    /// Runs one line; returns the log lines it wrote. Empty with `lost_` set when the game stopped answering.
    std::vector<std::string> run(const std::string& line) {
        const std::string mark = "echo done " + std::to_string(++count_);
        send(line);
        send(mark);
        std::vector<std::string> lines;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (l == "[info] " + mark) return lines;
                lines.push_back(l);
            }
            if (lost_ || std::chrono::steady_clock::now() > until) {
                lost_ = true;
                return lines;
            }
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) {
                lost_ = true;
                continue;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
            log_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    bool lost() const { return lost_; }

    std::optional<Rect> uirect(const std::string& name) {
        for (const std::string& l : run("uirect \"" + name + "\"")) {
            const std::string head = "[info] uirect " + name + " ";
            if (l.rfind(head, 0) != 0) continue;
            std::istringstream in(l.substr(head.size()));
            Rect r;
            if (in >> r.x >> r.y >> r.w >> r.h) return r;
        }
        return std::nullopt;
    }
    std::optional<Point> project(const std::string& name) {
        for (const std::string& l : run("project \"" + name + "\"")) {
            const std::string head = "[info] project " + name + " ";
            if (l.rfind(head, 0) != 0) continue;
            std::istringstream in(l.substr(head.size()));
            Point p;
            std::string side;
            if (in >> p.x >> p.y >> side) {
                p.front = side == "front";
                return p;
            }
        }
        return std::nullopt;
    }

    /// A click at the middle of a shown control.
    bool clickOn(const std::string& name) {
        auto r = uirect(name);
        if (!r) return false;
        run("click " + std::to_string(r->x + r->w / 2) + " " + std::to_string(r->y + r->h / 2));
        return true;
    }
    /// Turns the view (mouse motion) until `name` sits under the reticle.
    bool aimAt(const std::string& name) {
        // Pixels of the 720-high view per radian at its middle (60 degrees of field), and the
        // degrees one pixel of mouse motion turns.
        const double focal = 360 / std::tan(30 * M_PI / 180), degreesPerPixel = 0.15;
        for (int i = 0; i < 6; ++i) {
            auto p = project(name);
            if (!p) return false;
            if (!p->front) {
                // Half a turn, the view levelled.
                run("mouse move " + std::to_string(static_cast<int>(180 / degreesPerPixel)) + " " +
                    std::to_string(static_cast<int>(-pitch_ / degreesPerPixel)));
                pitch_ = 0;
                continue;
            }
            const double dx = p->x - 640, dy = p->y - 360;
            if (std::abs(dx) <= 3 && std::abs(dy) <= 3) return true;
            const int mx = static_cast<int>(std::lround(std::atan(dx / focal) * 180 / M_PI / degreesPerPixel));
            const int my = static_cast<int>(std::lround(std::atan(dy / focal) * 180 / M_PI / degreesPerPixel));
            run("mouse move " + std::to_string(mx) + " " + std::to_string(my));
            pitch_ = std::clamp(pitch_ + my * degreesPerPixel, -85.0, 85.0);
        }
        auto p = project(name);
        return p && p->front && std::abs(p->x - 640) <= 6 && std::abs(p->y - 360) <= 6;
    }
    /// Walks (W held in short steps, turning on the way) towards `name` until `button` shows.
    bool walkTo(const std::string& name, const std::string& button) {
        for (int i = 0; i < 40; ++i) {
            // Standing over it, the view cannot tilt far enough: a step back.
            if (!aimAt(name)) {
                run("key S 0.4");
                continue;
            }
            if (uirect(button)) return true;
            // Something in the way (a shelf, the rig): a side step, then on again. Looking down
            // steeply it is at our feet: stepping on loose parts would only kick them.
            run(i % 6 == 5 ? "key D 0.6" : pitch_ > 50 ? "key S 0.3" : "key W 0.25");
        }
        return false;
    }
    /// Walks up to `name` and presses E once `button` shows.
    bool use(const std::string& name, const std::string& button) {
        // The game takes its context buttons down only when the aim meets nothing; moving
        // straight from one thing to the next leaves the last one's up. A glance at the ceiling
        // clears them, as a player learns to do.
        run("mouse move 0 -300");
        pitch_ = std::clamp(pitch_ - 45, -85.0, 85.0);
        if (!walkTo(name, button)) return false;
        run("key E");
        return true;
    }

private:
    void send(const std::string& line) {
        const std::string l = line + "\n";
        if (in_ >= 0 && ::write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) lost_ = true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int count_ = 0;
    bool lost_ = false;
    double pitch_ = 0; // degrees the view looks down, from the motion sent
    std::string buffer_, log_;
};

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Frames until `name` shows, a second at a time.
bool waitFor(Game& game, const std::string& name, int seconds) {
    for (int i = 0; i < seconds; ++i) {
        if (game.uirect(name)) return true;
        game.run("wait 1");
    }
    return static_cast<bool>(game.uirect(name));
}

} // namespace

TEST(HandsTour, AFirstSessionPlayedWithKeysMouseAndClicksOnly) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); hands tour skipped";
    const fs::path dir = fs::temp_directory_path() / ("hr_hands_tour_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    bool ok = false;
    {
        Game game(dir / "data");
        ASSERT_TRUE(game.started());
        // Each stage needs the ones before; the first that fails ends the session.
        std::vector<std::string> reached;
        auto stage = [&](const std::string& name, bool done) {
            if (done) reached.push_back(name);
            return done;
        };
        const std::vector<std::string> parts = {"Open Frame Rack", "Basic Motherboard", "Bronze 500W Supply", "Dual Core CPU",
                                                "4GB RAM",         "128GB SSD",         "Entry GPU"};
        const std::vector<std::string> tabs = {"Rack", "MB", "PSU", "CPU", "RAM", "SSD", "GPU"};
        ok = stage("the app-open ad closed by its button",
                   waitFor(game, "TestAdCloseBtn", 10) && game.clickOn("TestAdCloseBtn")) &&
             stage("the menu after the splash", waitFor(game, "SurvivalButton", 10)) &&
             stage("into the free room by the Survival button", game.clickOn("SurvivalButton") && waitFor(game, "cashTxt", 20)) &&
             stage("through the first-session pages",
                   [&] {
                       for (const char* b : {"TutorialNextBtn", "TutorialNextBtn", "TutorialDoneBtn"})
                           if (!game.clickOn(b)) return false;
                       return !game.uirect("TutorialDoneBtn");
                   }()) &&
             stage("the studio's cards read and closed, one after another",
                   [&] {
                       // Each card holds the game slowed until its Next; the next one follows a moment later.
                       int misses = 0, read = 0;
                       while (misses < 4 && read < 12) {
                           if (game.clickOn("TutorialNextBtn")) {
                               ++read;
                               misses = 0;
                           } else {
                               ++misses;
                           }
                           game.run("wait 1");
                       }
                       return read > 0 && !game.uirect("TutorialPanel");
                   }()) &&
             stage("a click into the room takes the pointer; walked to the desk",
                   [&] {
                       game.run("click 640 600");
                       return game.walkTo("Computer", "useCompBtn");
                   }()) &&
             stage("E uses the computer",
                   [&] {
                       game.run("key E");
                       game.run("wait 1.2");
                       return static_cast<bool>(game.uirect("OpenWebBrowser"));
                   }()) &&
             stage("the starter rig bought in the store",
                   [&] {
                       if (!game.clickOn("OpenWebBrowser") || !game.clickOn("OpenOnlineStore")) return false;
                       for (std::size_t i = 0; i < parts.size(); ++i)
                           if (!game.clickOn(tabs[i]) || !game.clickOn(parts[i])) return false;
                       return true;
                   }()) &&
             stage("Escape backs out window by window, then leaves the computer",
                   [&] {
                       // Store, browser, desktop: one level per press, and the computer keeps its desktop
                       // until the last.
                       int presses = 0;
                       while (game.uirect("LeaveComputer") && presses < 5) {
                           game.run("key Escape");
                           ++presses;
                           if (game.uirect("LeaveComputer") && !game.uirect("OpenWebBrowser")) return false;
                       }
                       game.run("wait 1.2");
                       return presses >= 2 && !game.uirect("LeaveComputer");
                   }()) &&
             stage("every box opened where it stands",
                   [&] {
                       game.run("click 640 600");
                       for (int i = 0; i < 7; ++i) {
                           if (!game.use("Box #" + std::to_string(i), "BoxOpenBtn")) return false;
                           game.run("wait 0.5");
                       }
                       return true;
                   }()) &&
             stage("the rack carried to a table and placed",
                   [&] {
                       if (!game.use("Open Frame Rack #0", "PickBtn")) return false;
                       game.run("wait 0.5");
                       if (!game.use("Table", "PlaceRackBtn")) return false;
                       game.run("wait 1");
                       return true;
                   }()) &&
             stage("each part carried to the rack and attached",
                   [&] {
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
                       if (!game.clickOn("OpenMinngManager") || !game.clickOn("InstallOS")) return false;
                       game.run("wait 3");
                       return game.clickOn("osDoneBtn") && game.clickOn("StartMining") && waitFor(game, "StopMinig", 2);
                   }()) &&
             stage("the coins claimed into the wallet",
                   [&] {
                       game.run("wait 10");
                       return game.clickOn("AddCoinsToWallet");
                   }()) &&
             stage("coins sold on the exchange",
                   [&] {
                       game.run("key Escape");
                       if (!game.clickOn("OpenExchange") || !game.clickOn("inputValue")) return false;
                       game.run("text 0.1");
                       game.run("key Return");
                       // The sale's own word on the HUD.
                       return game.clickOn("ExchangeCurrancy") && game.log().find("coins is Convert to") != std::string::npos;
                   }()) &&
             stage("the day's bill paid",
                   [&] {
                       game.run("key Escape");
                       game.run("key Escape");
                       game.run("wait 1.2");
                       // The day ends after its length in real time; the bill falls due then.
                       game.run("wait 290");
                       // Interval ads come up meanwhile: a player closes each one.
                       for (int i = 0; i < 3 && game.uirect("TestAdCloseBtn"); ++i) game.clickOn("TestAdCloseBtn");
                       if (!game.use("Computer", "useCompBtn")) return false;
                       game.run("wait 1.2");
                       if (game.log().find("Day Complete. Pay Day expense to continue minning!") == std::string::npos)
                           return false;
                       return game.clickOn("OpenBill") && game.clickOn("PayBills") &&
                              game.log().find("is paid. Now you can start mining!") != std::string::npos;
                   }()) &&
             stage("Escape pauses, Escape resumes; the pause menu goes back to the main menu", [&] {
                 for (int i = 0; i < 4 && game.uirect("LeaveComputer"); ++i) game.run("key Escape");
                 game.run("wait 1.2");
                 for (int i = 0; i < 3 && game.uirect("TestAdCloseBtn"); ++i) game.clickOn("TestAdCloseBtn");
                 game.run("key Escape");
                 if (!game.uirect("ResumeBtn")) return false;
                 game.run("key Escape");
                 if (game.uirect("ResumeBtn")) return false;
                 game.run("key Escape");
                 return game.clickOn("PauseMainMenuBtn") && waitFor(game, "PlayBtn", 10);
             }());
        // Where it stopped, for whoever reads the kept folder.
        if (!ok) game.run("screenshot \"" + (dir / "stopped.png").string() + "\"");
        std::string path;
        for (const std::string& r : reached) path += "\n  reached: " + r;
        EXPECT_TRUE(ok) << "the session stopped after:" << path << "\n"
                        << (game.lost() ? "the game stopped answering\n" : "")
                        << game.log().substr(game.log().size() > 6000 ? game.log().size() - 6000 : 0);
        std::ofstream(dir / "run.log") << game.log() << path << "\n";
    }
    if (ok) fs::remove_all(dir);
}

TEST(WindowHabits, F12ShootsIntoTheDataFolderAndTheWindowKeepsItsSizeForTheNextRun) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs xvfb); window habits skipped";
    const fs::path dir = fs::temp_directory_path() / ("hr_window_habits_" + std::to_string(::getpid()));
    fs::remove_all(dir);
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
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir / "data" / "screenshots", ec))
            if (e.path().extension() == ".png" && fs::file_size(e.path()) > 1000) ++shots;
        EXPECT_EQ(shots, 2u) << "two presses, two pictures, none overwritten\n" << game.log();
        game.run("resize 1000 600");
        game.run("frames 2");
    }
    {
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
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

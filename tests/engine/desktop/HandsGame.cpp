/*
 * Starts the game as a child process under xvfb-run and plays it through two pipes, one into its
 * console and one carrying its output back. Every query and action goes through run(), which sends
 * a line plus a numbered echo and collects output until that echo returns, so a line's answer is
 * complete before the next is sent. The lookups parse those answers, and aiming, walking and using
 * are built on the lookups. Two pieces of state last between calls: lost_, which once set stays
 * set, and pitch_, an estimate of the view's tilt summed from the mouse motion sent.
 */
#include "HandsGame.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace hands {

Game::Game(const fs::path& dataDir, const std::vector<std::string>& extraArgs, const std::string& screen) {
    const fs::path bin = dataDir.string() + "-bin";
    opened_ = bin / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* searchPath = std::getenv("PATH");
    const std::string path = bin.string() + ":" + (searchPath ? searchPath : "/usr/bin:/bin");
    std::vector<std::string> args = {
        "xvfb-run", "-a", "-s",     "-screen 0 " + screen, HASHROOM_BINARY, "--data-dir", dataDir.string(),
        "--seed",   "1",  "--date", "2026-01-05",          "--exec",        "/dev/stdin"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers reach into the strings of args, so args must not change from here until
    // execvp; the closing null pointer is how execvp finds the end.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int toGame[2], fromGame[2];
    // On failure pid_ stays -1, so started() is false and the destructor has nothing to stop.
    if (::pipe(toGame) != 0 || ::pipe(fromGame) != 0) return;
    pid_ = ::fork();
    // The child takes its own process group, so that a later kill of -pid_ reaches xvfb-run and
    // what it started, not just the one process. Output and errors share one pipe.
    if (pid_ == 0) {
        ::dup2(toGame[0], 0);
        ::dup2(fromGame[1], 1);
        ::dup2(fromGame[1], 2);
        ::close(toGame[1]);
        ::close(fromGame[0]);
        ::setpgid(0, 0);
        ::setenv("PATH", path.c_str(), 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toGame[0]);
    ::close(fromGame[1]);
    in_ = toGame[1];
    out_ = fromGame[0];
}

// Asks the game to quit and closes its input, then polls for 100 times 0.1 seconds, about ten
// seconds, before killing the whole group. It returns once the child is reaped, so its files can
// then be read or removed.
Game::~Game() {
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

// The first call sends its line and then "echo done 1", and returns when "[info] echo done 1"
// comes back. The count makes each mark differ, so a late echo cannot end a later call.
std::vector<std::string> Game::run(const std::string& line) {
    const std::string mark = "echo done " + std::to_string(++count_);
    send(line);
    send(mark);
    std::vector<std::string> lines;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        // Whole lines are used up before more is read; a line cut off at the end of a chunk stays
        // in buffer_ until its rest arrives.
        for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
            std::string l = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            if (l == "[info] " + mark) return lines;
            lines.push_back(l);
        }
        // The lines gathered so far are still returned. As lost_ is never cleared, later calls
        // give up here too instead of waiting 120 seconds each.
        if (lost_ || std::chrono::steady_clock::now() > until) {
            lost_ = true;
            return lines;
        }
        pollfd p{out_, POLLIN, 0};
        // Waiting at most a second at a time brings the loop back to the deadline even when the
        // game is silent.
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

std::string Game::opened() const {
    std::ifstream in(opened_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<Rect> Game::uirect(const std::string& name) {
    for (const std::string& l : run("uirect \"" + name + "\"")) {
        const std::string head = "[info] uirect " + name + " ";
        if (l.rfind(head, 0) != 0) continue;
        std::istringstream in(l.substr(head.size()));
        Rect r;
        if (in >> r.x >> r.y >> r.w >> r.h) return r;
    }
    return std::nullopt;
}

std::optional<Point> Game::project(const std::string& name) {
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

// The 7 is the length of the opening ` text="`. A line with an empty text has its last quote
// exactly at at + 7 and is passed over, so the search goes on to the next line.
std::string Game::textOf(const std::string& name) {
    for (const std::string& l : run("dump \"" + name + "\"")) {
        const std::size_t at = l.find(" text=\"");
        const std::size_t end = l.rfind('"');
        if (at != std::string::npos && end > at + 7) return l.substr(at + 7, end - at - 7);
    }
    return {};
}

// True means the control was found and the click sent, not that the control did anything; callers
// look for the effect themselves.
bool Game::clickOn(const std::string& name) {
    auto r = uirect(name);
    if (!r) return false;
    run("click " + std::to_string(r->x + r->w / 2) + " " + std::to_string(r->y + r->h / 2));
    return true;
}

bool Game::aimAt(const std::string& name) {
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
        // The middle is that of a 1280x720 view. With focal about 623.5, a target 100 pixels to
        // the right is 9.11 degrees off, which makes 61 pixels of mouse motion.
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

// Each of the 40 tries aims afresh, since every step shifts the target. Tries 5, 11, 17 and so on
// step sideways if the aim holds and the button is still missing.
bool Game::walkTo(const std::string& name, const std::string& button) {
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

bool Game::use(const std::string& name, const std::string& button) {
    // The game takes its context buttons down only when the aim meets nothing; moving
    // straight from one thing to the next leaves the last one's up. A glance at the ceiling
    // clears them, as a player learns to do.
    run("mouse move 0 -300");
    // Keeps the estimate in step with the motion just sent: 300 pixels at 0.15 degrees are 45
    // degrees upwards.
    pitch_ = std::clamp(pitch_ - 45, -85.0, 85.0);
    if (!walkTo(name, button)) return false;
    run("key E");
    return true;
}

void Game::send(const std::string& line) {
    const std::string l = line + "\n";
    if (in_ >= 0 && ::write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) lost_ = true;
}

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Looks once before each wait and once after the last, so a control that shows during the final
// second still counts.
bool waitFor(Game& game, const std::string& name, int seconds) {
    for (int i = 0; i < seconds; ++i) {
        if (game.uirect(name)) return true;
        game.run("wait 1");
    }
    return static_cast<bool>(game.uirect(name));
}

} // namespace hands

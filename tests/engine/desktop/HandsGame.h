// A driver for the desktop game played by hand: the real game in a virtual X display, fed one
// console line at a time. It reads `uirect`, `project` and `dump` to know where to point and what
// a screen says, as a player's eyes would; everything else it sends is keys, mouse and clicks.
// The system browser is stood in for: an xdg-open first on the game's path notes the addresses
// it is handed (opened()), so a test never starts a real browser.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hands {

namespace fs = std::filesystem;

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
    /// `extraArgs` go on the game's command line after the fixed ones (e.g. "--server", URL);
    /// `screen` is the virtual display's (width x height x depth).
    explicit Game(const fs::path& dataDir, const std::vector<std::string>& extraArgs = {},
                  const std::string& screen = "1280x720x24");
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool started() const { return pid_ > 0; }
    /// The addresses the game handed the browser so far, one a line (the browser runs on its
    /// own: an address shows a moment after the click).
    std::string opened() const;
    const std::string& log() const { return log_; }

    /// Runs one line; returns the log lines it wrote. Empty with `lost_` set when the game stopped answering.
    std::vector<std::string> run(const std::string& line);
    bool lost() const { return lost_; }

    std::optional<Rect> uirect(const std::string& name);
    std::optional<Point> project(const std::string& name);
    /// What the first text under `name` reads, empty when it has none.
    std::string textOf(const std::string& name);

    /// A click at the middle of a shown control.
    bool clickOn(const std::string& name);
    /// Turns the view (mouse motion) until `name` sits under the reticle.
    bool aimAt(const std::string& name);
    /// Walks (W held in short steps, turning on the way) towards `name` until `button` shows.
    bool walkTo(const std::string& name, const std::string& button);
    /// Walks up to `name` and presses E once `button` shows.
    bool use(const std::string& name, const std::string& button);

private:
    void send(const std::string& line);

    fs::path opened_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int count_ = 0;
    bool lost_ = false;
    double pitch_ = 0; // degrees the view looks down, from the motion sent
    std::string buffer_, log_;
};

bool haveXvfb();

// Frames until `name` shows, a second at a time.
bool waitFor(Game& game, const std::string& name, int seconds);

} // namespace hands

#pragma once
// The game as the executable sees it: the scenes it can load, the console commands a script
// plays it with, and the calendar its days are dated by. Everything else in game/ is reached
// through these (see README.md).

#include "engine/text/DateTime.h"

#include <optional>

namespace engine {
class Console;
class SceneManager;
} // namespace engine

class Game {
public:
    /// The day headless runs date their game days from unless told otherwise.
    static constexpr engine::DateTime kHeadlessStart{2026, 1, 1, 0, 0, 0};

    /// Registers the game's scenes ("GamePlay").
    static void RegisterScenes(engine::SceneManager& scenes);
    /// Registers the game's console commands (aim, goto, buy) and echoes every HUD notification
    /// as "[hud] <text>" on stdout, in line with the log.
    static void RegisterCommands(engine::Console& console);
    /// Fixes today for the game's day dating (headless runs, --date); none follows the local date.
    static void SetCalendar(std::optional<engine::DateTime> today);
};

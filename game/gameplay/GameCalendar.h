#pragma once
// Today's date for the game's day dating. The desktop reads the local date; headless runs start
// from a fixed date (or the one given) so that a script's save file is the same on every run.

#include "engine/text/DateTime.h"

#include <optional>

class GameCalendar {
public:
    /// Today, time of day dropped.
    static engine::DateTime Today();
    /// Fixes today (headless runs); none goes back to the local date.
    static void SetFixedToday(std::optional<engine::DateTime> day);
    /// The date headless runs use unless told otherwise.
    static constexpr engine::DateTime kHeadlessStart{2026, 1, 1, 0, 0, 0};

private:
    inline static std::optional<engine::DateTime> fixed_;
};

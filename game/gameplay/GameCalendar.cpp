/*
 * Gives the fixed date if set, otherwise the local one, cut to midnight.
 */
#include "game/gameplay/GameCalendar.h"

engine::DateTime GameCalendar::Today() {
    engine::DateTime t = fixed_ ? *fixed_ : engine::DateTime::now();
    t.hour = t.minute = t.second = 0;
    return t;
}

void GameCalendar::SetFixedToday(std::optional<engine::DateTime> day) { fixed_ = day; }

/*
 * Counts seconds from construction on steady_clock, so system time changes cannot move it.
 */
#include "engine/time/WallClock.h"

namespace engine {

WallClock::WallClock() : start_(std::chrono::steady_clock::now()) {}

double WallClock::now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

} // namespace engine

#pragma once
// The machine's monotonic clock.

#include "engine/time/Clock.h"

#include <chrono>

namespace engine {

class WallClock : public Clock {
public:
    WallClock();
    /// Seconds since this clock was made.
    double now() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace engine

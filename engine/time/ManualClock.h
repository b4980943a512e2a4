#pragma once
// A clock that only moves when told to: tests and headless runs drive time with it.

#include "engine/time/Clock.h"

namespace engine {

class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 0) : now_(start) {}
    double now() const override { return now_; }
    /// Moves the clock forward by `seconds` (negative values are ignored).
    void advance(double seconds) {
        if (seconds > 0) now_ += seconds;
    }
    /// Sets the current reading.
    void set(double seconds) { now_ = seconds; }

private:
    double now_;
};

} // namespace engine

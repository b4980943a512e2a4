#pragma once
// Source of real time in seconds. The engine samples it once per frame.

namespace engine {

class Clock {
public:
    virtual ~Clock();
    /// Seconds since some fixed point.
    virtual double now() const = 0;
};

} // namespace engine

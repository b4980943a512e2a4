#pragma once
// Names one started routine, for stopRoutine and to ask whether it still runs.

#include <cstdint>

namespace engine {

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    /// True while the routine has neither finished nor been stopped.
    bool running() const;
    explicit operator bool() const { return running(); }
    uint64_t id() const { return id_; }
    bool operator==(const RoutineHandle&) const = default;

private:
    uint64_t id_ = 0;
};

} // namespace engine

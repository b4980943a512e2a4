#pragma once
// Runs the routines of one Engine: resumes them once per frame in the order they were started,
// and ends them with their owner. Engine-internal; game code uses Component::startRoutine.

#include "engine/core/ObjectId.h"
#include "engine/routines/Routine.h"
#include "engine/routines/RoutineHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct RoutineTask {
    uint64_t id = 0;
    ObjectId owner;
    Routine routine;              // owns the whole chain of frames
    std::coroutine_handle<> leaf; // innermost suspended frame
    RoutineWait wait;
    double until = 0;      // for timed waits, on the wait's clock
    uint64_t setFrame = 0; // frame in which the wait began
    int running = 0;       // > 0 while some frame of it executes
    bool stopRequested = false;
    bool dead = false;
};

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Starts `r` for `owner`, running it at once until its first wait.
    RoutineHandle start(ObjectId owner, Routine r);
    /// Ends one routine of `owner` (a routine stopping itself ends at its next wait).
    void stop(ObjectId owner, RoutineHandle h);
    /// Ends every routine of `owner`.
    void stopAll(ObjectId owner);
    /// True while routine `id` runs.
    bool isRunning(uint64_t id) const;
    /// Number of routines of `owner` still running.
    std::size_t countFor(ObjectId owner) const;
    /// Number of running routines.
    std::size_t count() const;

    /// Frame phase: resumes routines whose waits (next frame, timed, conditions) are over.
    void resumeFrame();
    /// Frame phase: resumes routines waiting for the end of the frame.
    void resumeEndOfFrame();
    /// Ends all routines (engine shutdown).
    void clear();

    /// Called from a suspending routine.
    void suspend(RoutineTask* task, RoutineWait wait, std::coroutine_handle<> leaf);

private:
    bool ready(RoutineTask& t);
    // Ends the frames of `t` whose scene object is gone. False when the whole routine ended;
    // true when it may go on (`t.leaf` is then the innermost frame still tied to a live object,
    // resumed at once when a child ended).
    bool endOrphanedFrames(RoutineTask& t);
    void resume(RoutineTask& t);
    void finish(RoutineTask& t);
    // Ends the routines of `owner`: the one with `id`, or all of them when id is 0.
    void stopWhere(ObjectId owner, uint64_t id);
    void collect();

    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    int passDepth_ = 0;
    bool needsCollect_ = false;
};

} // namespace engine

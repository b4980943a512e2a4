/*
 * Links coroutines to the engine: a wait goes to its scheduler together with the frame to resume,
 * and an exception leaving a body ends in the log.
 */
#include "engine/routines/Routine.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routines/RoutineScheduler.h"

#include <exception>

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // Routines never throw across the game's API: report and let the routine end.
    try {
        // Rethrows the exception being handled so the handlers below can sort it by type.
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("Routine ended by an unknown exception");
    }
}

void routineSuspend(RoutineTask* task, RoutineWait wait, std::coroutine_handle<> leaf) {
    if (!task) {
        Log::error("Routine waited outside the scheduler; start it with Component::startRoutine");
        return;
    }
    Engine::get().routines().suspend(task, std::move(wait), leaf);
}

} // namespace engine

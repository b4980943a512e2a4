/*
 * Asks the engine's scheduler about the id; id 0 or no engine means not running.
 */
#include "engine/routines/RoutineHandle.h"

#include "engine/core/Engine.h"
#include "engine/routines/RoutineScheduler.h"

namespace engine {

bool RoutineHandle::running() const { return id_ != 0 && Engine::exists() && Engine::get().routines().isRunning(id_); }

} // namespace engine

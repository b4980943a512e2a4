#include "engine/time/Clock.h"

namespace engine {

Clock::~Clock() = default;

} // namespace engine

/*
 * Serves the engine's per-frame clock readings as static calls. Values stay in double inside
 * FrameTime and narrow to float only on return, so rounding does not build up in the stored
 * clocks. Each call looks the engine up afresh and falls back to a fixed value when none exists;
 * the setters then do nothing.
 */
#include "engine/time/Time.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <cmath>
#include <string>

namespace engine {
namespace {
// Null without an engine. The pointer refers into the engine, so use it within the call and do not
// keep it.
const FrameTime* frame() { return Engine::exists() ? &Engine::get().frameTime() : nullptr; }
} // namespace

float Time::time() {
    auto* f = frame();
    if (!f) return 0;
    // Inside a fixed step callers get the step's own time, so the same code works in either kind
    // of update.
    return static_cast<float>(f->inFixedStep ? f->fixedTime : f->time);
}

float Time::deltaTime() {
    auto* f = frame();
    if (!f) return 0;
    return static_cast<float>(f->inFixedStep ? FrameTime::kFixedDeltaTime : f->deltaTime);
}

float Time::unscaledTime() {
    auto* f = frame();
    return f ? static_cast<float>(f->unscaledTime) : 0;
}

float Time::unscaledDeltaTime() {
    auto* f = frame();
    return f ? static_cast<float>(f->unscaledDeltaTime) : 0;
}

double Time::realtimeSinceStartup() {
    if (!Engine::exists()) return 0;
    Engine& e = Engine::get();
    // Two calls in one frame can differ, because this asks the clock itself.
    return e.clock().now() - e.frameTime().startReal;
}

float Time::fixedTime() {
    auto* f = frame();
    return f ? static_cast<float>(f->fixedTime) : 0;
}

float Time::timeScale() {
    auto* f = frame();
    return f ? f->timeScale : 1.0f;
}

void Time::setTimeScale(float scale) {
    if (!Engine::exists()) return;
    if (!std::isfinite(scale)) {
        // Would make game time NaN or infinite for good.
        Log::warning("Time: time scale " + std::to_string(scale) + " refused; it stays " +
                     std::to_string(Engine::get().frameTime().timeScale));
        return;
    }
    // Zero is allowed and stops game time.
    Engine::get().frameTime().timeScale = scale < 0 ? 0 : scale;
}

uint64_t Time::frameCount() {
    auto* f = frame();
    return f ? f->frameCount : 0;
}

int Time::targetFrameRate() {
    auto* f = frame();
    return f ? f->targetFrameRate : -1;
}

void Time::setTargetFrameRate(int fps) {
    if (!Engine::exists()) return;
    Engine::get().frameTime().targetFrameRate = fps;
}

float Time::fixedDeltaTime() { return static_cast<float>(FrameTime::kFixedDeltaTime); }

bool Time::inFixedTimeStep() {
    auto* f = frame();
    return f && f->inFixedStep;
}

} // namespace engine

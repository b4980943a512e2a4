#pragma once
// Frame time of the running Engine, sampled once at the start of each frame.
// Game time is real time scaled by timeScale; unscaled time is real time.
// Without a running Engine every reading is 0.

#include "engine/time/Clock.h"
#include "engine/time/ManualClock.h"
#include "engine/time/WallClock.h"

#include <cstdint>

namespace engine {

class Time {
public:
    /// Game time of this frame, seconds since the engine started.
    static float time();
    /// Game seconds this frame took (fixedDeltaTime inside fixedUpdate).
    static float deltaTime();
    /// Real time of this frame.
    static float unscaledTime();
    /// Real seconds this frame took.
    static float unscaledDeltaTime();
    /// Real seconds since the engine started, read now (not sampled).
    static double realtimeSinceStartup();
    /// Game time of the current fixed step.
    static float fixedTime();
    /// Factor from real to game time; default 1.
    static float timeScale();
    /// Sets the factor (negative values become 0; NaN and infinity are refused with a warning).
    static void setTimeScale(float scale);
    /// Frames begun so far (1 during the first frame).
    static uint64_t frameCount();
    /// Desired frames per second; -1 = platform default.
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    /// Length of one fixed step: 0.02 s.
    static float fixedDeltaTime();
    /// True while fixedUpdate and the physics step run.
    static bool inFixedTimeStep();
};

} // namespace engine

#pragma once
// The clock readings of one Engine, sampled once per frame. Read them through Time.

#include <cstdint>

namespace engine {

struct FrameTime {
    double time = 0;         // game time
    double deltaTime = 0;    // game delta of this frame
    double unscaledTime = 0; // real time since start
    double unscaledDeltaTime = 0;
    double fixedTime = 0; // game time of the current fixed step
    double fixedAccumulator = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
    double startReal = 0; // clock reading at engine start
    double lastReal = 0;  // clock reading at the last frame start

    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr int kMaxFixedStepsPerFrame = 8;
};

} // namespace engine

#pragma once
// What a routine can wait for. Each wait names its clock: WaitSeconds runs on game time (scaled,
// stretches while paused), WaitRealSeconds on real time.
//   co_await WaitRealSeconds{2};   co_await NextFrame{};   co_await WaitUntil{[&] { return ready; }};

#include <functional>

namespace engine {

/// Resumes once this many seconds of game time have passed (at the earliest next frame).
struct WaitSeconds {
    float seconds = 0;
};
/// Resumes once this many seconds of real time have passed, whatever the time scale.
struct WaitRealSeconds {
    float seconds = 0;
};
/// Resumes in the routine phase of the next frame.
struct NextFrame {};
/// Resumes at the end of this frame, after lateUpdate.
struct EndOfFrame {};
/// Resumes in the first routine phase (from next frame on) in which `cond` is true.
struct WaitUntil {
    std::function<bool()> cond;
};
/// Resumes in the first routine phase (from next frame on) in which `cond` is false.
struct WaitWhile {
    std::function<bool()> cond;
};

} // namespace engine

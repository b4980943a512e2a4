#pragma once
// What a routine can wait for. Each wait names its clock: WaitSeconds runs on game time (scaled,
// stretches while paused), WaitRealSeconds on real time.
//   co_await WaitRealSeconds{2};   co_await NextFrame{};   co_await WaitUntil{[&] { return ready; }};

#include <functional>
#include <type_traits>
#include <utility>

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
// The condition waits have constructors on purpose. g++ 12 keeps a bitwise duplicate of an
// aggregate temporary in a co_await expression and destroys both: a condition whose captures
// outgrow std::function's inline buffer ([&] over a few locals) was freed twice, once by the
// frame and once by the scheduler. A class with a constructor is kept as one object.

/// Resumes in the first routine phase (from next frame on) in which `cond` is true.
struct WaitUntil {
    WaitUntil() = default;
    WaitUntil(std::function<bool()> c) : cond(std::move(c)) {}
    std::function<bool()> cond;
};
/// Resumes in the first routine phase (from next frame on) in which `cond` is false.
struct WaitWhile {
    WaitWhile() = default;
    WaitWhile(std::function<bool()> c) : cond(std::move(c)) {}
    std::function<bool()> cond;
};

static_assert(!std::is_aggregate_v<WaitUntil> && !std::is_aggregate_v<WaitWhile>,
              "an aggregate condition wait is destroyed twice by g++ 12 when its frame ends");

} // namespace engine

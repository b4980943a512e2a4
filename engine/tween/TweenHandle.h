#pragma once
// Weak reference to a running tween: reads inactive once it completed, was killed or its
// target went away. Setters chain and do nothing on an inactive tween.

#include "engine/tween/Ease.h"
#include "engine/tween/TweenData.h"

#include <cstdint>
#include <functional>

namespace engine {

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : id_(id) {}

    /// True while the tween is waiting for its delay or playing.
    bool isActive() const;
    explicit operator bool() const { return isActive(); }
    /// Stops the tween; with `complete` it first jumps to its end value and runs onComplete.
    void kill(bool complete = false) const;

    /// Easing curve of each loop.
    TweenHandle setEase(Ease ease) const;
    /// Seconds (of the tween's clock) before it starts; the start value is read when it ends.
    TweenHandle setDelay(float seconds) const;
    /// Number of loops (-1 endless) and what each new loop does.
    TweenHandle setLoops(int loops, LoopType type = LoopType::Restart) const;
    /// Called once when the last loop ends or on kill(true).
    TweenHandle onComplete(std::function<void()> callback) const;
    /// Runs on real (unscaled) time instead of game time.
    TweenHandle setRealTime(bool realTime = true) const;

    std::uint64_t id() const { return id_; }
    bool operator==(const TweenHandle& other) const { return id_ == other.id_; }

private:
    TweenData* data() const;

    std::uint64_t id_ = 0;
};

} // namespace engine

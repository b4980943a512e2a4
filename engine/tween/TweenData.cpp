/*
 * Carries one tween through delay, start, loops and end. advance uses up the delay, reads the
 * start value once through begin, then turns position_ into a progress that apply writes; complete
 * jumps to the end progress. A false from begin or apply ends the tween without onComplete.
 */
#include "engine/tween/TweenData.h"

#include <cmath>

namespace engine {

bool TweenData::ensureStarted() {
    if (started_) return true;
    if (begin && !begin()) return false;
    started_ = true;
    return true;
}

LoopType TweenData::effectiveLoopType() const {
    // An additive tween that restarted would undo its own turns.
    return additive && loopType == LoopType::Restart ? LoopType::Incremental : loopType;
}

double TweenData::progressAt(double position) const {
    // With duration 2, position 5 is loop 2 at u = 0.5: Yoyo plays forwards since 2 is even,
    // Incremental gives 2 + eased(0.5).
    const double loopIndex = std::floor(position / duration);
    const double u = (position - loopIndex * duration) / duration;
    const auto eased = [this](double x) { return static_cast<double>(evaluateEase(ease, static_cast<float>(x))); };
    switch (effectiveLoopType()) {
    case LoopType::Restart: return eased(u);
    case LoopType::Yoyo: return std::fmod(loopIndex, 2.0) == 0.0 ? eased(u) : eased(1.0 - u);
    case LoopType::Incremental: return loopIndex + eased(u);
    }
    return eased(u);
}

double TweenData::endProgress() const {
    const int count = loops < 1 ? 1 : loops;
    switch (effectiveLoopType()) {
    case LoopType::Restart: return 1.0;
    // An even number of loops ends back at the start value.
    case LoopType::Yoyo: return count % 2 == 1 ? 1.0 : 0.0;
    case LoopType::Incremental: return static_cast<double>(count);
    }
    return 1.0;
}

void TweenData::finish() {
    // Marked first, so a callback that kills or completes this tween again does nothing.
    killed = true;
    if (onComplete) onComplete();
}

TweenData::Step TweenData::advance(double dt) {
    if (killed) return Step::Dead;
    if (!started_) {
        delayElapsed_ += dt;
        if (delayElapsed_ < delay) return Step::Running;
        // Time past the delay already counts as playing: a delay of 0.5 reached at 0.52 plays 0.02
        // in this same step.
        dt = delayElapsed_ - delay;
        if (!ensureStarted()) return Step::Dead;
    }
    const bool endless = loops < 0;
    if (duration <= 0) {
        // Nothing to animate over: land on the end at once (an endless one would spin in place).
        if (apply && !apply(endProgress())) return Step::Dead;
        finish();
        return Step::Completed;
    }
    position_ += dt;
    // At exactly the end, progressAt would already read the start of the next loop, so endProgress
    // supplies the final value.
    if (!endless && position_ >= static_cast<double>(duration) * loops) {
        if (apply && !apply(endProgress())) return Step::Dead;
        finish();
        return Step::Completed;
    }
    if (apply && !apply(progressAt(position_))) return Step::Dead;
    return Step::Running;
}

bool TweenData::complete() {
    if (killed) return true;
    if (loops < 0) return true;
    // A tween completed during its delay still has to read its start value before apply runs.
    if (!ensureStarted()) return false;
    if (apply && !apply(endProgress())) return false;
    finish();
    return true;
}

} // namespace engine

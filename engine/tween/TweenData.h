#pragma once
// One running tween as the Tweens service keeps it: timing, loops and the closures that
// read the start value and write the current one. Built by the Tween facade.

#include "engine/core/ObjectId.h"
#include "engine/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace engine {

/// What happens when a loop ends: start over, play backwards, or continue from the end.
enum class LoopType { Restart, Yoyo, Incremental };

class TweenData {
public:
    /// Reads the start value; false when the target is gone.
    using Begin = std::function<bool()>;
    /// Writes the value at progress p (0..1 in a loop; beyond 1 for incremental loops); false when the target is gone.
    using Apply = std::function<bool(double p)>;

    /// Outcome of one advance.
    enum class Step { Running, Completed, Dead };

    std::uint64_t id = 0;
    ObjectId targetObject;    // the object whose tweens a kill by object stops
    ObjectId targetComponent; // the component (image, group, label) it writes, if any
    float duration = 0;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1; // -1 = endless
    LoopType loopType = LoopType::Restart;
    bool realTime = false; // unscaled clock instead of game time
    bool additive = false; // writes deltas (blends with other writers); restart loops continue instead
    Begin begin;
    Apply apply;
    std::function<void()> onComplete;

    /// Moves the tween on by `dt` seconds of its clock; writes the value and reports the outcome.
    /// Runs onComplete itself when the last loop ends.
    Step advance(double dt);
    /// Jumps to the end value and runs onComplete; an endless tween has no end and only stops.
    /// Returns false when the target was gone.
    bool complete();

    bool killed = false; // set by kill; swept by the service after the frame's pass

private:
    bool ensureStarted();
    void finish();
    LoopType effectiveLoopType() const;
    double progressAt(double position) const;
    double endProgress() const;

    bool started_ = false;
    double delayElapsed_ = 0;
    double position_ = 0; // playing time after the delay, over all loops
};

} // namespace engine

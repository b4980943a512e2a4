#pragma once
// A particle effect: play and stop. Headless it counts the bursts it was asked to emit, which
// is what tests and scripts can observe; the desktop backend draws them.

#include "engine/core/Component.h"

namespace engine {

class ParticleEffect : public Component {
public:
    /// Starts one burst (restarting a playing effect counts as a new burst).
    void play();
    /// Stops emitting.
    void stop();
    bool isPlaying() const { return playing_; }
    /// Bursts started since the effect was created.
    int burstCount() const { return bursts_; }
    /// Unscaled game time of the last burst: a renderer that draws it late starts it that far in.
    float lastBurstAt() const { return lastBurstAt_; }

private:
    bool playing_ = false;
    int bursts_ = 0;
    float lastBurstAt_ = 0;
};

} // namespace engine

/*
 * Keeps the play state, burst count and burst time; stopping leaves the last two.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/time/Time.h"

namespace engine {

void ParticleEffect::play() {
    playing_ = true;
    ++bursts_;
    lastBurstAt_ = Time::unscaledTime();
}

void ParticleEffect::stop() { playing_ = false; }

} // namespace engine

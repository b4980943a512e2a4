#include "engine/render/ParticleEffect.h"

namespace engine {

void ParticleEffect::play() {
    playing_ = true;
    ++bursts_;
}

void ParticleEffect::stop() { playing_ = false; }

} // namespace engine

/*
 * Forwards the global pause and volume to the engine's AudioSystem, looked up on each call. With
 * no engine, setters do nothing and getters report unpaused at full volume.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
AudioSystem* running() { return Engine::exists() ? &Engine::get().service<AudioSystem>() : nullptr; }
} // namespace

bool AudioListener::pause() {
    AudioSystem* s = running();
    return s && s->paused();
}

void AudioListener::setPause(bool paused) {
    if (AudioSystem* s = running()) s->setPaused(paused);
}

float AudioListener::volume() {
    AudioSystem* s = running();
    return s ? s->volume() : 1.0f;
}

void AudioListener::setVolume(float v) {
    if (AudioSystem* s = running()) s->setVolume(v);
}

} // namespace engine

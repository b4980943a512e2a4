/*
 * Gives each registered source a backend voice and keeps that voice's settings current. Sources
 * push their own changes at once, while listener volume and mixer changes wait for the next
 * update, which pushes everything before advancing playback. Sources are held as raw pointers, so
 * they must be removed before they die.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/time/Time.h"

namespace engine {

AudioSystem::AudioSystem()
    : backend_(std::make_unique<HeadlessAudioBackend>()), hookName_(Engine::uniqueHookName("engine.audio")) {
    if (Engine::exists())
        Engine::get().addHook(Engine::Phase::PreUpdate, hookName_, [this] { update(Time::unscaledDeltaTime()); });
}

AudioSystem::~AudioSystem() {
    // The hook captures this, so it must go before the system does. Surviving sources are then
    // detached, which turns their later calls into no-ops.
    if (Engine::exists()) Engine::get().removeHook(hookName_);
    for (AudioSource* s : sources_) {
        s->system_ = nullptr;
        s->voice_ = 0;
    }
}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    // Voice ids belong to the backend that made them, so they are destroyed while the old one
    // still exists.
    for (AudioSource* s : sources_) backend_->destroyVoice(s->voice_);
    backend_ = std::move(backend);
    backend_->setAllPaused(paused_);
    for (AudioSource* s : sources_) {
        s->voice_ = backend_->createVoice();
        push(*s);
    }
}

void AudioSystem::setPaused(bool paused) {
    paused_ = paused;
    pushAll_ = true;
    backend_->setAllPaused(paused);
}

void AudioSystem::setVolume(float v) {
    volume_ = clamp01(v);
    pushAll_ = true;
}

void AudioSystem::update(double realDelta) {
    // Sources push their own changes; a mixer or the listener touches all of them at once.
    const uint64_t revision = AudioMixer::revision();
    if (pushAll_ || revision != pushedRevision_) {
        pushAll_ = false;
        pushedRevision_ = revision;
        for (AudioSource* s : sources_) push(*s);
    }
    backend_->update(realDelta);
}

void AudioSystem::add(AudioSource& s) {
    // A second add would create another voice and lose the id of the first.
    if (s.system_ == this) return;
    s.system_ = this;
    s.voice_ = backend_->createVoice();
    sources_.push_back(&s);
    push(s);
}

void AudioSystem::remove(AudioSource& s) {
    // This check makes a repeated remove harmless, as when onDestroy is followed by the
    // destructor.
    if (s.system_ != this) return;
    backend_->destroyVoice(s.voice_);
    std::erase(sources_, &s);
    s.system_ = nullptr;
    s.voice_ = 0;
}

void AudioSystem::push(AudioSource& s) { backend_->setSettings(s.voice_, {s.effectiveVolume(), s.pitch_, s.loop_}); }

} // namespace engine

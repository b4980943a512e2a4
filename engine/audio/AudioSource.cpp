/*
 * Keeps playback settings in the component and mirrors them to a backend voice while registered
 * with the AudioSystem. awake registers the source, which fills system_ and voice_; before that,
 * setters just store, and registration pushes what they stored. startTime_ holds the position for
 * the next play while the voice is neither playing nor paused.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentAccess.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

#include <algorithm>

namespace engine {

AudioSource::~AudioSource() {
    // When onDestroy has already run, system_ is null and this does nothing; otherwise it keeps
    // the system from holding a dangling pointer.
    if (system_) system_->remove(*this);
}

AudioBackend* AudioSource::backend() const { return system_ ? &system_->backend() : nullptr; }

void AudioSource::awake() {
    if (Engine::exists() && !Engine::get().shuttingDown()) Engine::get().service<AudioSystem>().add(*this);
}

void AudioSource::start() {
    if (playOnAwake_) play();
}

void AudioSource::onEnable() {
    if (system_) system_->push(*this);
    // The first enable comes before start, which plays; later ones replay.
    if (ComponentAccess::started(*this) && playOnAwake_) play();
}

void AudioSource::onDisable() {
    stop();
    if (system_) system_->push(*this);
}

void AudioSource::onDestroy() {
    if (system_) system_->remove(*this);
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again returns early, so it does not interrupt playback.
    if (clip_ == clip) return;
    stop();
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float v) {
    volume_ = clamp01(v);
    if (system_) system_->push(*this);
}

void AudioSource::setPitch(float p) {
    pitch_ = clamp(p, -3.0f, 3.0f);
    if (system_) system_->push(*this);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (system_) system_->push(*this);
}

void AudioSource::setOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) {
    output_ = std::move(group);
    if (system_) system_->push(*this);
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    if (system_) system_->push(*this);
}

void AudioSource::play() {
    if (!clip_) return;
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    if (AudioBackend* b = backend()) {
        // Settings go first so the voice starts with the current volume, pitch and loop flag,
        // including mixer changes the system has not pushed yet.
        system_->push(*this);
        b->play(voice_, clip_, startTime_);
    }
    // A start time serves one play; the next begins at 0 unless setTime is called again.
    startTime_ = 0;
}

void AudioSource::stop() {
    // This also discards a time set while stopped. setClip calls stop for a new clip, so set the
    // time after the clip.
    startTime_ = 0;
    if (AudioBackend* b = backend()) b->stop(voice_);
}

void AudioSource::pause() {
    if (AudioBackend* b = backend()) b->pause(voice_);
}

void AudioSource::unPause() {
    if (AudioBackend* b = backend()) b->resume(voice_);
}

bool AudioSource::isPlaying() const {
    AudioBackend* b = backend();
    return b && b->isPlaying(voice_);
}

float AudioSource::time() const {
    AudioBackend* b = backend();
    if (b && (b->isPlaying(voice_) || b->isPaused(voice_))) return float(b->time(voice_));
    return startTime_;
}

void AudioSource::setTime(float seconds) {
    float length = clip_ ? clip_->length() : 0;
    // Without a clip the range is 0..0, so any finite time becomes 0.
    seconds = std::clamp(seconds, 0.0f, length);
    AudioBackend* b = backend();
    if (b && (b->isPlaying(voice_) || b->isPaused(voice_))) b->seek(voice_, seconds);
    else startTime_ = seconds;
}

float AudioSource::effectiveVolume() const {
    // The factors multiply: volume 0.5 through a group at -20 dB (0.1) with the listener at 0.5
    // gives 0.025.
    if (mute_) return 0;
    float g = volume_;
    if (output_) g *= output_->gain();
    if (system_) g *= system_->volume();
    return g;
}

} // namespace engine

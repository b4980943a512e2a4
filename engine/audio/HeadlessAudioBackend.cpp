/*
 * Simulates playback without sound by keeping a State per voice and moving its time in update.
 * Commands ignore an unknown voice, and queries answer it with defaults. A paused voice keeps its
 * playing flag, so isPlaying and isPaused each combine both flags.
 */
#include "engine/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioBackend::Voice HeadlessAudioBackend::createVoice() {
    // Ids count up from 1, which leaves 0 free to mean no voice and keeps a destroyed voice's id
    // from reaching a newer one.
    Voice v = next_++;
    voices_[v] = {};
    return v;
}

void HeadlessAudioBackend::destroyVoice(Voice v) { voices_.erase(v); }

HeadlessAudioBackend::State* HeadlessAudioBackend::find(Voice v) {
    auto it = voices_.find(v);
    return it == voices_.end() ? nullptr : &it->second;
}

const HeadlessAudioBackend::State* HeadlessAudioBackend::find(Voice v) const {
    auto it = voices_.find(v);
    return it == voices_.end() ? nullptr : &it->second;
}

void HeadlessAudioBackend::play(Voice v, std::shared_ptr<const AudioClip> clip, double fromTime) {
    State* s = find(v);
    if (!s) return;
    s->clip = std::move(clip);
    // A null clip leaves the voice stopped at time 0.
    s->playing = s->clip != nullptr;
    s->paused = false;
    double length = s->clip ? s->clip->length() : 0;
    s->time = std::clamp(fromTime, 0.0, length);
}

void HeadlessAudioBackend::stop(Voice v) {
    if (State* s = find(v)) {
        s->playing = false;
        s->paused = false;
        s->time = 0;
    }
}

void HeadlessAudioBackend::pause(Voice v) {
    if (State* s = find(v); s && s->playing) s->paused = true;
}

void HeadlessAudioBackend::resume(Voice v) {
    if (State* s = find(v)) s->paused = false;
}

void HeadlessAudioBackend::seek(Voice v, double time) {
    if (State* s = find(v)) s->time = std::clamp(time, 0.0, s->clip ? double(s->clip->length()) : 0.0);
}

void HeadlessAudioBackend::setSettings(Voice v, const VoiceSettings& settings) {
    if (State* s = find(v)) s->settings = settings;
}

bool HeadlessAudioBackend::isPlaying(Voice v) const {
    const State* s = find(v);
    return s && s->playing && !s->paused;
}

bool HeadlessAudioBackend::isPaused(Voice v) const {
    const State* s = find(v);
    return s && s->playing && s->paused;
}

double HeadlessAudioBackend::time(Voice v) const {
    const State* s = find(v);
    return s ? s->time : 0;
}

AudioBackend::VoiceSettings HeadlessAudioBackend::settings(Voice v) const {
    const State* s = find(v);
    return s ? s->settings : VoiceSettings{};
}

std::shared_ptr<const AudioClip> HeadlessAudioBackend::clip(Voice v) const {
    const State* s = find(v);
    return s ? s->clip : nullptr;
}

void HeadlessAudioBackend::update(double realDelta) {
    // Written as a negated test so that a NaN delta is skipped along with zero and negative ones.
    if (allPaused_ || !(realDelta > 0)) return;
    for (auto& [v, s] : voices_) {
        if (!s.playing || s.paused) continue;
        double length = s.clip ? s.clip->length() : 0;
        // A negative pitch moves forward at the same rate as its positive twin; pitch 0 holds the
        // position while the voice still counts as playing.
        s.time += realDelta * std::fabs(s.settings.pitch);
        if (s.time < length) continue;
        // A zero-length clip stops even when looping, since fmod by 0 would give NaN.
        if (s.settings.loop && length > 0) {
            // The overshoot is kept: a 2 s clip at 1.9 s advanced by 0.5 s reaches 2.4 and wraps
            // to 0.4. A step longer than several loops wraps the same way.
            s.time = std::fmod(s.time, length);
        } else {
            s.playing = false;
            s.time = 0;
        }
    }
}

} // namespace engine

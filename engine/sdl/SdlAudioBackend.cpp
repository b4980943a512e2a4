#include "engine/sdl/SdlAudioBackend.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(bool start) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.userdata = b.get();
    want.callback = [](void* user, Uint8* stream, int bytes) {
        static_cast<SdlAudioBackend*>(user)->mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
    };
    b->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!b->device_) {
        Log::warning(std::string("audio: cannot open the sound device (") + SDL_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    b->rate_ = have.freq;
    if (start) SDL_PauseAudioDevice(b->device_, 0);
    Log::info("audio: " + std::to_string(have.freq) + " Hz stereo on \"" + SDL_GetCurrentAudioDriver() + "\"");
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

AudioBackend::Voice SdlAudioBackend::createVoice() {
    std::lock_guard lock(mutex_);
    Voice v = next_++;
    voices_[v] = {};
    return v;
}

void SdlAudioBackend::destroyVoice(Voice v) {
    std::lock_guard lock(mutex_);
    voices_.erase(v);
}

void SdlAudioBackend::play(Voice v, std::shared_ptr<const AudioClip> clip, double fromTime) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(v);
    if (it == voices_.end()) return;
    State& s = it->second;
    s.clip = std::move(clip);
    s.playing = s.clip != nullptr;
    s.paused = false;
    const double length = s.clip ? s.clip->length() : 0;
    s.position = s.clip ? std::clamp(fromTime, 0.0, length) * s.clip->frequency() : 0;
}

void SdlAudioBackend::stop(Voice v) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(v); it != voices_.end()) {
        it->second.playing = false;
        it->second.paused = false;
        it->second.position = 0;
    }
}

void SdlAudioBackend::pause(Voice v) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(v); it != voices_.end() && it->second.playing) it->second.paused = true;
}

void SdlAudioBackend::resume(Voice v) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(v); it != voices_.end()) it->second.paused = false;
}

void SdlAudioBackend::seek(Voice v, double time) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(v); it != voices_.end() && it->second.clip)
        it->second.position = std::clamp(time, 0.0, double(it->second.clip->length())) * it->second.clip->frequency();
}

void SdlAudioBackend::setSettings(Voice v, const VoiceSettings& settings) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(v); it != voices_.end()) it->second.settings = settings;
}

bool SdlAudioBackend::isPlaying(Voice v) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(v);
    return it != voices_.end() && it->second.playing && !it->second.paused && !allPaused_;
}

bool SdlAudioBackend::isPaused(Voice v) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(v);
    return it != voices_.end() && it->second.playing && (it->second.paused || allPaused_);
}

double SdlAudioBackend::time(Voice v) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(v);
    if (it == voices_.end() || !it->second.clip) return 0;
    return it->second.position / it->second.clip->frequency();
}

void SdlAudioBackend::setAllPaused(bool paused) {
    std::lock_guard lock(mutex_);
    allPaused_ = paused;
}

void SdlAudioBackend::update(double realDelta) {
    // Clips without samples keep time here; sampled ones move in the callback.
    std::lock_guard lock(mutex_);
    if (allPaused_) return;
    for (auto& [v, s] : voices_) {
        if (!s.playing || s.paused || !s.clip || s.clip->hasSampleData()) continue;
        s.position += realDelta * s.settings.pitch * s.clip->frequency();
        const double end = double(s.clip->length()) * s.clip->frequency();
        if (s.position >= end) {
            if (s.settings.loop && end > 0) s.position = std::fmod(s.position, end);
            else {
                s.playing = false;
                s.position = 0;
            }
        }
    }
}

void SdlAudioBackend::mix(int16_t* out, int frames) {
    std::vector<float> acc(static_cast<std::size_t>(frames) * 2, 0.0f);
    {
        std::lock_guard lock(mutex_);
        if (!allPaused_) {
            for (auto& [v, s] : voices_) {
                if (!s.playing || s.paused || !s.clip || !s.clip->hasSampleData()) continue;
                const auto& data = s.clip->sampleData();
                const int ch = std::max(1, s.clip->channels());
                const double total = static_cast<double>(s.clip->samples());
                const double step = s.clip->frequency() * std::max(0.01f, s.settings.pitch) / rate_;
                const float gain = s.settings.volume / 32768.0f;
                for (int f = 0; f < frames && s.playing; ++f) {
                    if (s.position >= total) {
                        if (s.settings.loop && total > 0) s.position = std::fmod(s.position, total);
                        else {
                            s.playing = false;
                            s.position = 0;
                            break;
                        }
                    }
                    const std::size_t i = static_cast<std::size_t>(s.position) * ch;
                    const float l = data[i];
                    const float r = ch > 1 ? data[i + 1] : l;
                    acc[2 * f] += l * gain;
                    acc[2 * f + 1] += r * gain;
                    s.position += step;
                }
            }
        }
    }
    for (std::size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -1.0f, 1.0f) * 32767.0f);
}

} // namespace engine

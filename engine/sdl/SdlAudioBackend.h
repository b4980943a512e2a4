#pragma once
// Sound through the SDL audio device: every voice mixed in the device's callback (16-bit
// stereo), resampled to the device rate, scaled by its final volume. Clips known only by
// length (no samples) keep time as the silent backend does.

#include "engine/audio/AudioBackend.h"

#include <map>
#include <memory>
#include <mutex>

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    /// Opens the default device; nullptr (logged) when there is none, so the caller keeps silence.
    /// With `start` false the device stays paused and only mix() makes sound (tests).
    static std::unique_ptr<SdlAudioBackend> open(bool start = true);
    ~SdlAudioBackend() override;

    Voice createVoice() override;
    void destroyVoice(Voice v) override;
    void play(Voice v, std::shared_ptr<const AudioClip> clip, double fromTime) override;
    void stop(Voice v) override;
    void pause(Voice v) override;
    void resume(Voice v) override;
    void seek(Voice v, double time) override;
    void setSettings(Voice v, const VoiceSettings& s) override;
    bool isPlaying(Voice v) const override;
    bool isPaused(Voice v) const override;
    double time(Voice v) const override;
    void setAllPaused(bool paused) override;
    void update(double realDelta) override;

    /// Mixes `frames` stereo frames into `out` (the device callback; public for tests).
    void mix(int16_t* out, int frames);
    int deviceRate() const { return rate_; }

private:
    struct State {
        std::shared_ptr<const AudioClip> clip;
        double position = 0; // clip frames
        bool playing = false;
        bool paused = false;
        VoiceSettings settings;
    };
    SdlAudioBackend() = default;

    mutable std::mutex mutex_;
    std::map<Voice, State> voices_;
    Voice next_ = 1;
    bool allPaused_ = false;
    uint32_t device_ = 0;
    int rate_ = 44100;
};

} // namespace engine

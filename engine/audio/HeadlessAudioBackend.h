#pragma once
// Silent backend: keeps each voice's clip, position and play state and moves the position on
// by the frame time × pitch. A non-looping voice stops and rewinds at the end of its clip; a
// looping one wraps around.

#include "engine/audio/AudioBackend.h"

#include <map>

namespace engine {

class HeadlessAudioBackend : public AudioBackend {
public:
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
    void setAllPaused(bool paused) override { allPaused_ = paused; }
    void update(double realDelta) override;

    /// Settings last given to a voice (defaults for an unknown one).
    VoiceSettings settings(Voice v) const;
    /// Clip the voice plays or last played.
    std::shared_ptr<const AudioClip> clip(Voice v) const;
    std::size_t voiceCount() const { return voices_.size(); }

private:
    struct State {
        std::shared_ptr<const AudioClip> clip;
        double time = 0;
        bool playing = false;
        bool paused = false;
        VoiceSettings settings;
    };

    State* find(Voice v);
    const State* find(Voice v) const;

    std::map<Voice, State> voices_;
    Voice next_ = 1;
    bool allPaused_ = false;
};

} // namespace engine

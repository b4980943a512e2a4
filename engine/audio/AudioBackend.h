#pragma once
// Where sound goes. The engine talks to it through voices: one per AudioSource. A backend owns
// the playback position, since a real device advances it on its own clock; update() is called
// once a frame with the real frame time.

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <memory>

namespace engine {

class AudioBackend {
public:
    using Voice = uint32_t; // 0 = none

    /// What a voice plays with; volume is the final linear gain (0 when muted).
    struct VoiceSettings {
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool operator==(const VoiceSettings&) const = default;
    };

    virtual ~AudioBackend();

    /// A new silent voice.
    virtual Voice createVoice() = 0;
    virtual void destroyVoice(Voice v) = 0;
    /// Starts `clip` from `fromTime` seconds, replacing whatever the voice played.
    virtual void play(Voice v, std::shared_ptr<const AudioClip> clip, double fromTime) = 0;
    /// Stops and rewinds.
    virtual void stop(Voice v) = 0;
    virtual void pause(Voice v) = 0;
    virtual void resume(Voice v) = 0;
    virtual void seek(Voice v, double time) = 0;
    virtual void setSettings(Voice v, const VoiceSettings& s) = 0;
    /// Playing and not paused.
    virtual bool isPlaying(Voice v) const = 0;
    virtual bool isPaused(Voice v) const = 0;
    /// Playback position in seconds.
    virtual double time(Voice v) const = 0;
    /// Holds every voice where it is (the listener's pause).
    virtual void setAllPaused(bool paused) = 0;
    /// Advances playback by `realDelta` seconds.
    virtual void update(double realDelta) = 0;
};

} // namespace engine

#pragma once
// Plays one clip at a time on its object, routed through an optional mixer group. play()
// restarts the clip; pause()/unPause() hold and resume it. With playOnAwake the clip starts when
// the component first starts, and again whenever it is re-enabled; disabling stops it.

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Component.h"

#include <memory>

namespace engine {

class AudioSystem;

class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip() const { return clip_; }
    /// Sets the clip; a playing clip stops.
    void setClip(std::shared_ptr<AudioClip> clip);
    /// 0..1 (clamped).
    float volume() const { return volume_; }
    void setVolume(float v);
    /// Playback speed factor, -3..3 (clamped).
    float pitch() const { return pitch_; }
    void setPitch(float p);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool play) { playOnAwake_ = play; }
    /// A muted source plays on silently.
    bool mute() const { return mute_; }
    void setMute(bool mute);
    /// Mixer group the sound goes through; empty = straight to the output.
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup() const { return output_; }
    void setOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group);

    /// Starts the clip from the beginning (or from a time set while stopped). No clip: nothing.
    void play();
    /// Stops and rewinds.
    void stop();
    /// Holds playback where it is.
    void pause();
    /// Resumes after pause().
    void unPause();
    /// True while the clip plays (false when paused or stopped).
    bool isPlaying() const;
    /// Playback position in seconds.
    float time() const;
    /// Moves the playback position (clamped to the clip).
    void setTime(float seconds);
    /// Linear gain that reaches the output: volume × mixer groups × listener; 0 when muted.
    float effectiveVolume() const;
    /// Voice of this source on the backend (0 when none).
    AudioBackend::Voice voice() const { return voice_; }

protected:
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class AudioSystem;

    AudioBackend* backend() const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool mute_ = false;
    float startTime_ = 0;
    std::shared_ptr<AudioMixerGroup> output_;
    AudioSystem* system_ = nullptr;
    AudioBackend::Voice voice_ = 0;
};

} // namespace engine

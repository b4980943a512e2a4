#pragma once
// The engine's audio service: the backend (silent headless one by default) and the live audio
// sources. Made on first use through Engine::service<AudioSystem>(). A source hands its settings
// to the backend when they change; once a frame, before update, every source's settings go again
// if a mixer or the listener moved since the last frame, then playback advances by the real frame
// time (sound does not slow down with the time scale).

#include "engine/audio/AudioBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource;

class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend& backend() { return *backend_; }
    /// Replaces the backend; every source gets a fresh, stopped voice on it.
    void setBackend(std::unique_ptr<AudioBackend> backend);

    /// Listener pause: holds all playback.
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    /// Listener volume, a linear factor on everything (0..1).
    float volume() const { return volume_; }
    void setVolume(float v);

    /// Runs the once-a-frame work now (the engine calls it).
    void update(double realDelta);

private:
    friend class AudioSource;

    void add(AudioSource& s);
    void remove(AudioSource& s);
    void push(AudioSource& s);

    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    std::string hookName_;
    bool paused_ = false;
    float volume_ = 1;
    // Last mixer revision every source was pushed at; the listener resets it to force a push.
    uint64_t pushedRevision_ = 0;
    bool pushAll_ = true;
};

} // namespace engine

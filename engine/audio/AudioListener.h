#pragma once
// The ears of the running engine: a global pause and volume for all sound.

namespace engine {

class AudioListener {
public:
    /// True while all playback is held.
    static bool pause();
    static void setPause(bool paused);
    /// Linear factor on all sound, 0..1.
    static float volume();
    static void setVolume(float v);
};

} // namespace engine

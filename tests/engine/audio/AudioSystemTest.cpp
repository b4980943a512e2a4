/*
 * Checks that volume changes reach the audio backend by the next frame and that frames without
 * changes send it nothing. A counting backend replaces the engine's own, and a looping source
 * plays through a mixer group. Each case starts from a fresh setup, applies one change, steps a
 * frame and compares the volume the source reports with the one the backend holds. It then clears
 * the counter and steps three quiet frames.
 */
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// The silent backend, counting what it is told, so a resting frame can be seen to cost nothing.
class CountingBackend : public HeadlessAudioBackend {
public:
    // Counts the call, then forwards it. The base class must still store the settings, because
    // heard() reads them and playback time depends on them.
    void setSettings(Voice v, const VoiceSettings& s) override {
        ++pushes;
        HeadlessAudioBackend::setSettings(v, s);
    }
    int pushes = 0;
};

// A looping source routed through "Music" of a music-and-effects mixer, on a counting backend.
struct Room {
    // Members are built in this order, so the engine is there before the object and its source.
    Engine engine;
    std::shared_ptr<AudioMixer> mixer = AudioMixer::createMusicAndEffects("SoundMixer");
    Handle<GameObject> speaker = GameObject::create("Speaker");
    AudioSource& source = speaker->addComponent<AudioSource>();
    // Not owned: the audio system holds the backend, and this pointer is good for as long as it
    // does.
    CountingBackend* backend = nullptr;

    Room() {
        auto b = std::make_unique<CountingBackend>();
        // Taken before the move, after which b is empty.
        backend = b.get();
        engine.service<AudioSystem>().setBackend(std::move(b));
        source.setClip(AudioClip::create("Theme", 60.0f));
        source.setLoop(true);
        source.setOutputAudioMixerGroup(mixer->group("Music"));
        // Lets the source start by itself and its first settings reach the backend, so a test
        // begins at rest.
        engine.stepFrames(2);
    }
    float heard() const { return backend->settings(source.voice()).volume; }
};

TEST(AudioSystem, EveryChangeReachesTheBackendByTheNextFrameAndRestingFramesPushNothing) {
    struct Case {
        const char* label;
        std::function<void(Room&)> change;
        float expected;
        // Cases that leave this out expect the source to go on playing.
        bool playing = true;
    };
    // -6.0206 dB halves the volume and -80 dB silences it, within the tolerance. Some changes step
    // frames themselves, so that the backend has already taken in an earlier state when the
    // decisive change comes.
    const Case cases[] = {
        {"nothing", [](Room&) {}, 1.0f},
        {"mixer parameter", [](Room& r) { r.mixer->setFloat("MusicVolume", -6.0206f); }, 0.5f},
        {"master under the group", [](Room& r) { r.mixer->exposeParameter("MasterVolume", -6.0206f, r.mixer->master()); }, 0.5f},
        {"parameter cleared",
         [](Room& r) {
             // The backend has to hear the silence first. Setting and clearing within one frame
             // would leave 1.0 in place and prove nothing.
             r.mixer->setFloat("MusicVolume", -80);
             r.engine.step(1.0 / 60);
             r.mixer->clearFloat("MusicVolume");
         },
         1.0f},
        {"listener volume", [](Room&) { AudioListener::setVolume(0.25f); }, 0.25f},
        {"mixer moved while the listener is paused",
         [](Room& r) {
             AudioListener::setPause(true);
             // A frame passes while paused both before and after the mixer moves, so the change
             // must not get lost during the pause.
             r.engine.step(1.0 / 60);
             r.mixer->setFloat("MusicVolume", -80);
             r.engine.step(1.0 / 60);
             AudioListener::setPause(false);
         },
         0.0f},
        {"source volume", [](Room& r) { r.source.setVolume(0.5f); }, 0.5f},
        {"source muted", [](Room& r) { r.source.setMute(true); }, 0.0f},
        {"other group",
         [](Room& r) {
             // The source is still routed through "Music" and does not hear this. Only the switch
             // of group below halves its volume.
             r.mixer->setFloat("SFXVolume", -6.0206f);
             r.engine.step(1.0 / 60);
             r.source.setOutputAudioMixerGroup(r.mixer->group("SFX"));
         },
         0.5f},
        {"mixer moved while the object is inactive",
         [](Room& r) {
             // Not replayed on enable, so only the frame's work can bring the voice up to date.
             r.source.setPlayOnAwake(false);
             r.speaker->setActive(false);
             r.engine.step(1.0 / 60);
             r.mixer->setFloat("MusicVolume", -6.0206f);
             r.engine.step(1.0 / 60);
             r.speaker->setActive(true);
         },
         0.5f, false},
        {"group's mixer gone",
         [](Room& r) {
             auto other = AudioMixer::createMusicAndEffects("Other");
             // Silent at first, so the return to 1.0 can only come from the mixer going away.
             other->setFloat("MusicVolume", -80);
             r.source.setOutputAudioMixerGroup(other->group("Music"));
             r.engine.step(1.0 / 60);
             // Drops the test's only reference to the mixer while the source is still routed to
             // its group.
             other.reset(); // the group now reads 0 dB
         },
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new engine, mixer and source per case, so changes cannot add up.
        Room room;
        ASSERT_NEAR(room.heard(), 1.0f, 1e-4f);
        c.change(room);
        room.engine.step(1.0 / 60);
        EXPECT_NEAR(room.source.effectiveVolume(), c.expected, 1e-4f);
        EXPECT_NEAR(room.heard(), c.expected, 1e-4f);
        EXPECT_EQ(room.source.isPlaying(), c.playing);

        // Counting starts after the frame that delivered the change.
        room.backend->pushes = 0;
        room.engine.stepFrames(3);
        EXPECT_EQ(room.backend->pushes, 0);
        EXPECT_NEAR(room.heard(), c.expected, 1e-4f);
        // The listener's volume is static and outlives the room.
        AudioListener::setVolume(1);
    }
}

// Pushing less must not change how the silent backend keeps time: pitch and loop still count.
TEST(AudioSystem, PitchAndLoopChangesStillMoveTime) {
    Room room;
    // The room has already played for two frames, so only the difference counts.
    const float start = room.source.time();
    room.source.setPitch(2);
    room.engine.stepFrames(10, 0.1);
    // Ten frames of 0.1 seconds at pitch 2 make 2 seconds of clip time.
    EXPECT_NEAR(room.source.time() - start, 2.0f, 1e-3f);

    room.source.setClip(AudioClip::create("Beep", 1.0f));
    room.source.setLoop(false);
    room.source.setPitch(1);
    room.source.play();
    // 1.1 seconds, past the one-second clip. If the backend still looped, the source would be
    // playing.
    room.engine.stepFrames(11, 0.1);
    EXPECT_FALSE(room.source.isPlaying());
}

} // namespace

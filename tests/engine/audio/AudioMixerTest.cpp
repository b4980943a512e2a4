/*
 * Checks the mixer's exposed decibel parameters and the volume they finally give a source.
 * Parameters are set by name on a mixer, a source is routed through one of its groups, and the
 * result is read twice: directly from the source and, one frame later, from the backend's voice.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(AudioMixer, ExposedParametersSetGetAndClear) {
    auto mixer = AudioMixer::createMusicAndEffects("SoundMixer");
    // A value no parameter holds, so the checks below show that getFloat really wrote to it.
    float v = 123;
    EXPECT_TRUE(mixer->getFloat("MusicVolume", v));
    EXPECT_FLOAT_EQ(v, 0.0f);

    // Values go in unchanged, whatever their range.
    EXPECT_TRUE(mixer->setFloat("MusicVolume", -12.5f));
    EXPECT_TRUE(mixer->setFloat("SFXVolume", 1.0f));
    EXPECT_TRUE(mixer->getFloat("MusicVolume", v));
    EXPECT_FLOAT_EQ(v, -12.5f);
    EXPECT_TRUE(mixer->getFloat("SFXVolume", v));
    EXPECT_FLOAT_EQ(v, 1.0f);

    LogCapture log;
    // A failed getFloat must leave the caller's variable alone, so 7 has to survive.
    v = 7;
    EXPECT_FALSE(mixer->setFloat("Volume", 1));
    EXPECT_FALSE(mixer->getFloat("Volume", v));
    EXPECT_FLOAT_EQ(v, 7.0f);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Volume"));

    // Clearing drops the -12.5 set above and returns the parameter to its initial 0.
    EXPECT_TRUE(mixer->clearFloat("MusicVolume"));
    EXPECT_TRUE(mixer->getFloat("MusicVolume", v));
    EXPECT_FLOAT_EQ(v, 0.0f);
    // The refused "Volume" was not added by the attempt to set it.
    EXPECT_EQ(mixer->exposedParameters(), (std::vector<std::string>{"MusicVolume", "SFXVolume"}));
}

TEST(AudioMixer, GroupVolumesScaleTheSourcesRoutedThroughThem) {
    struct Case {
        float musicDb, masterDb, sourceVolume;
        bool mute;
        float expected;
    };
    // Gain is 10^(dB/20), and gains along the route multiply: -6.0206 dB is 0.5, so music, master
    // and a source volume of 0.5 give 0.5 x 0.5 x 0.5 = 0.125. With the cap, 40 dB counts as 20
    // dB, a gain of 10, and 10 x 0.1 = 1.
    const Case cases[] = {
        {0, 0, 1, false, 1.0f},   {-6.0206f, 0, 1, false, 0.5f}, {-6.0206f, -6.0206f, 0.5f, false, 0.125f},
        {-80, 0, 1, false, 0.0f}, {-200, 0, 1, false, 0.0f},     {40, 0, 0.1f, false, 1.0f}, // capped at +20 dB
        {0, 0, 1, true, 0.0f},
    };
    Engine engine;
    auto mixer = AudioMixer::createMusicAndEffects("SoundMixer");
    mixer->exposeParameter("MasterVolume", 0, mixer->master());
    Handle<GameObject> go = GameObject::create("Music");
    auto& music = go->addComponent<AudioSource>();
    music.setOutputAudioMixerGroup(mixer->group("Music"));
    // The cast is valid only while the engine's audio system starts out with the headless backend.
    auto& backend = static_cast<HeadlessAudioBackend&>(engine.service<AudioSystem>().backend());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case sets all four inputs, so nothing is left over from the one before.
        mixer->setFloat("MusicVolume", c.musicDb);
        mixer->setFloat("MasterVolume", c.masterDb);
        music.setVolume(c.sourceVolume);
        music.setMute(c.mute);
        // The source works its volume out on demand, so the change shows before a frame has run.
        EXPECT_NEAR(music.effectiveVolume(), c.expected, 1e-4f);
        // The backend hears of mixer changes by the next frame.
        engine.step(1.0 / 60);
        EXPECT_NEAR(backend.settings(music.voice()).volume, c.expected, 1e-4f);
    }
}

} // namespace

// The sound controller on the game's own clips: menu music that is not restarted, cues that cut
// each other off, and music switches that run on real time.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/time/Time.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace {

// The scene holds nothing but the sound controller, so what plays in a test comes from that test's
// own calls.
class SoundController : public ::testing::Test {
protected:
    hr_test::FrameworkWorld world;
    PB_SFXController* sfx = nullptr;
    void SetUp() override {
        world.scenes().registerScene("Room", [](engine::Scene&) { PB_SFXController::Create(); });
        world.load("Room");
        sfx = PB_SFXController::Instance();
        ASSERT_NE(sfx, nullptr);
    }
    engine::AudioSource& bg() { return *sfx->BGAudioSource; }
};

TEST_F(SoundController, ClipsAreTheGamesDecodedSounds) {
    for (auto* clip : {&sfx->SplashScreen, &sfx->MenusMusic, &sfx->GamePlayMusic, &sfx->ButtonPress, &sfx->pickSound}) {
        ASSERT_TRUE(*clip);
        EXPECT_TRUE((*clip)->hasSampleData()) << (*clip)->name();
    }
    EXPECT_NEAR(sfx->MenusMusic->length(), 8.0f, 0.05f);
    EXPECT_TRUE(bg().loop());
    EXPECT_FALSE(sfx->SFXAudioSource->loop());
}

// The Initialized flag marks menu music as running. While it is set, another request for menu
// music changes nothing; StopMusicLoop clears it, and the next request starts from the beginning.
TEST_F(SoundController, MenuMusicStartsOnceUntilStopped) {
    sfx->PlayMusicLoop(SoundType::MenusMusic);
    EXPECT_TRUE(sfx->Initialized);
    world.engine().runFor(1.0);
    // An unusual volume serves as a marker. A restart would put MenusMusicVolume back, as the
    // second half of the test shows.
    bg().setVolume(0.3f);
    sfx->PlayMusicLoop(SoundType::MenusMusic); // back in a menu: keeps playing where it is
    world.engine().step(1.0 / 60);
    EXPECT_GT(bg().time(), 0.9f);
    EXPECT_FLOAT_EQ(bg().volume(), 0.3f);

    sfx->StopMusicLoop();
    EXPECT_FALSE(sfx->Initialized);
    sfx->PlayMusicLoop(SoundType::MenusMusic);
    world.engine().step(1.0 / 60);
    EXPECT_LT(bg().time(), 0.1f);
    EXPECT_FLOAT_EQ(bg().volume(), sfx->MenusMusicVolume);
    EXPECT_EQ(bg().clip(), sfx->MenusMusic);
}

// Both cues share one audio source, so the second takes over its clip and starts at 0 while the
// first is still playing.
TEST_F(SoundController, ANewCueCutsOffThePlayingOne) {
    sfx->PlaySingleSFX(SoundType::Pick);
    world.engine().step(0.05);
    EXPECT_TRUE(sfx->SFXAudioSource->isPlaying());
    sfx->PlaySingleSFX(SoundType::ButtonPressed);
    EXPECT_EQ(sfx->SFXAudioSource->clip(), sfx->ButtonPress);
    EXPECT_TRUE(sfx->SFXAudioSource->isPlaying());
    EXPECT_FLOAT_EQ(sfx->SFXAudioSource->time(), 0.0f);
}

// The pause scale is 0.01, so a switch driven by game time would hardly move in 3.3 s of real
// time. The old clip is faded first and changed later, hence the menu clip at 0.3 s.
TEST_F(SoundController, SwitchToGameplayMusicRunsOnRealTimeWhilePaused) {
    sfx->PlayMusicLoop(SoundType::MenusMusic);
    engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
    sfx->CrossFadeMusicLoop(SoundType::GamePlayMusic);
    EXPECT_FALSE(sfx->Initialized);
    world.engine().runFor(0.3);
    EXPECT_EQ(bg().clip(), sfx->MenusMusic); // still the first half
    world.engine().runFor(3.0);              // seconds of real time; game time moved 0.03 s
    EXPECT_EQ(bg().clip(), sfx->GamePlayMusic);
    EXPECT_TRUE(bg().isPlaying());
    EXPECT_FLOAT_EQ(bg().volume(), sfx->GamePlayVolume);
}

TEST_F(SoundController, AFadeDurationOfZeroOrLessSwitchesAtOnce) {
    // NaN is listed because it compares false with everything: a plain test for zero or less would
    // let it through, and dividing by it would turn the volume into NaN.
    for (float duration : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(duration);
        // The previous round ended on gameplay music, so each round stops it and starts again from
        // menu music.
        sfx->StopMusicLoop();
        sfx->PlayMusicLoop(SoundType::MenusMusic);
        sfx->SoundFadeDuration = duration;
        sfx->CrossFadeMusicLoop(SoundType::GamePlayMusic);
        EXPECT_EQ(bg().clip(), sfx->GamePlayMusic);
        EXPECT_TRUE(bg().isPlaying());
        EXPECT_FLOAT_EQ(bg().volume(), sfx->GamePlayVolume);
        // Time goes on after the switch to catch a fade that is still running and writing volumes.
        world.engine().runFor(0.5);
        EXPECT_FALSE(std::isnan(bg().volume()));
    }
}

// Decibels become a factor of 10^(dB/20): -20 gives 0.1. By that formula -80 would give 0.0001,
// but the mixer treats it as silence, so exactly 0 is expected.
TEST_F(SoundController, VolumesGoToTheMixerInDecibels) {
    SaveData::CreateInstance();
    SaveData::Instance->MusicVolume = -20;
    SaveData::Instance->SFXVolume = -80;
    sfx->LoadDefaultVolumes();
    float music = 0, effects = 0;
    ASSERT_TRUE(sfx->SoundMixer->getFloat("MusicVolume", music));
    ASSERT_TRUE(sfx->SoundMixer->getFloat("SFXVolume", effects));
    EXPECT_FLOAT_EQ(music, -20);
    EXPECT_FLOAT_EQ(effects, -80);
    sfx->PlaySingleSFX(SoundType::ButtonPressed);
    EXPECT_FLOAT_EQ(sfx->SFXAudioSource->effectiveVolume(), 0.0f); // -80 dB is silence
    // With the source at full volume, the effective volume is the mixer's factor alone.
    bg().setVolume(1);
    EXPECT_NEAR(bg().effectiveVolume(), 0.1f, 1e-4); // -20 dB
}

} // namespace

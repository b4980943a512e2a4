/*
 * Drives one audio source through play, pause, loop, disable and clip changes, and compares its
 * play position with the time stepped by hand. Frames last 0.1 seconds, so a position is the
 * number of frames times 0.1 times pitch. The listener's pause, the time scale and the resource
 * root are global, and tests that change them put them back before they end.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace engine;

namespace {

// One source on its own object; frames of 0.1 s on the manual clock.
class AudioSourceTest : public ::testing::Test {
protected:
    // Order matters for these members: the object needs a running engine, and the source is added
    // to the object.
    Engine engine;
    Handle<GameObject> speaker = GameObject::create("Speaker");
    AudioSource& source = speaker->addComponent<AudioSource>();
    std::shared_ptr<AudioClip> twoSeconds = AudioClip::create("Beep", 2.0f);

    void SetUp() override {
        // Without this the source would start by itself on the first frame; the tests call play()
        // themselves.
        source.setPlayOnAwake(false);
        source.setClip(twoSeconds);
    }
    void frames(int n) { engine.stepFrames(n, 0.1); }
};

TEST_F(AudioSourceTest, NonLoopingStopsAtClipEndAndLoopingWraps) {
    struct Case {
        const char* label;
        bool loop;
        float pitch;
        float timeScale;
        int frames;
        bool playing;
        float time;
    };
    // The clip is 2 seconds long. 21 frames make 2.1 seconds and end it; at pitch 2, 11 frames
    // already make 2.2. A stopped source reads time 0, while looping leaves 2.5 - 2 = 0.5.
    const Case cases[] = {
        {"half way", false, 1, 1, 10, true, 1.0f},
        {"past the end", false, 1, 1, 21, false, 0.0f},
        {"double pitch ends early", false, 2, 1, 11, false, 0.0f},
        {"game time scale does not slow sound", false, 1, 0.01f, 21, false, 0.0f},
        {"looping wraps", true, 1, 1, 25, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Slows game time only. The 0.01 case must still end after 2.1 real seconds.
        Time::setTimeScale(c.timeScale);
        source.setLoop(c.loop);
        source.setPitch(c.pitch);
        source.play();
        EXPECT_TRUE(source.isPlaying());
        frames(c.frames);
        EXPECT_EQ(source.isPlaying(), c.playing);
        EXPECT_NEAR(source.time(), c.time, 1e-3f);
        // Rewinds the source, so the next case starts from the top.
        source.stop();
    }
    Time::setTimeScale(1);
}

TEST_F(AudioSourceTest, PauseHoldsAndPlayRestarts) {
    source.play();
    frames(5);
    source.pause();
    // Three seconds, longer than the clip, so a pause that let time run on would show.
    frames(30);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5f, 1e-3f);
    source.unPause();
    frames(5);
    // Resuming goes on from 0.5 and adds five frames, giving 1.0.
    EXPECT_NEAR(source.time(), 1.0f, 1e-3f);

    // A new clip cuts the old one off; play starts it from the top.
    source.setClip(AudioClip::create("Other", 3.0f));
    EXPECT_FALSE(source.isPlaying());
    source.play();
    frames(1);
    EXPECT_NEAR(source.time(), 0.1f, 1e-3f);

    // The listener's pause holds everything.
    AudioListener::setPause(true);
    // Four seconds, more than the three-second clip has left.
    frames(40);
    EXPECT_NEAR(source.time(), 0.1f, 1e-3f);
    AudioListener::setPause(false);
    // Play resumes without another call to play(): 0.1 + 0.1 = 0.2.
    frames(1);
    EXPECT_NEAR(source.time(), 0.2f, 1e-3f);

    // Disabling stops; an inactive source refuses to play.
    source.setEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    LogCapture log;
    source.play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "cannot play"));
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsAtStartAndOnReenable) {
    Handle<GameObject> music = GameObject::create("Music");
    auto& bg = music->addComponent<AudioSource>();
    bg.setClip(AudioClip::create("Theme", 60.0f));
    bg.setLoop(true);
    // Play on awake is on by default but waits for the object's first frame.
    EXPECT_FALSE(bg.isPlaying());
    frames(1);
    EXPECT_TRUE(bg.isPlaying());
    music->setActive(false);
    EXPECT_FALSE(bg.isPlaying());
    music->setActive(true);
    EXPECT_TRUE(bg.isPlaying());
    // Re-enabling starts the clip again from the top instead of resuming it.
    EXPECT_NEAR(bg.time(), 0.0f, 1e-6f);
}

TEST_F(AudioSourceTest, ClipAssetsGiveTheLength) {
    // The process id keeps test processes running side by side out of each other's directory.
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("hr_audio_clips_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Sounds");
    std::ofstream(root / "Sounds" / "Pick.json") << R"({"length": 0.75})";
    // The key is misspelt, so the file has no "length" and loading must refuse it.
    std::ofstream(root / "Sounds" / "Broken.json") << R"({"lenght": 1})";
    Resources::setRoot(root);

    auto pick = AudioClip::load("Sounds/Pick");
    ASSERT_TRUE(pick);
    // The name is the last part of the path.
    EXPECT_EQ(pick->name(), "Pick");
    EXPECT_FLOAT_EQ(pick->length(), 0.75f);
    LogCapture log;
    EXPECT_FALSE(AudioClip::load("Sounds/Broken"));
    EXPECT_FALSE(AudioClip::load("Sounds/Missing"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "\"length\""));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Sounds/Missing"));

    source.setClip(pick);
    source.play();
    // 0.8 seconds, just past the 0.75 read from the file.
    frames(8);
    EXPECT_FALSE(source.isPlaying());
    // Points the global root back at the real assets before the temporary directory is deleted.
    Resources::setRoot(HR_ASSETS_DIR);
    std::filesystem::remove_all(root);
}

} // namespace

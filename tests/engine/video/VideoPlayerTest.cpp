/*
 * Drives a video player through preparing, playing, looping, failing and being destroyed, using
 * small fake files and fixed steps of half a second. The fixture subscribes to the player's events
 * and writes them to one list, so tests can check both what happened and how often. Preparation
 * takes a frame of its own and adds nothing to the playback time, which is why expected times
 * count only the frames after it. Lengths come from an optional JSON sidecar, or from the default
 * when there is none.
 */
#include "engine/video/VideoPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A player on its own object and a temp folder of video files; frames of 0.5 s.
class VideoPlayerTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("hr_video_" + std::to_string(::getpid()));
    // Member order matters: the engine is built before the object and the player that live in it,
    // and is destroyed after the handle.
    Engine engine;
    Handle<GameObject> screen = GameObject::create("Screen");
    // The object owns the player, so this reference dangles as soon as the screen is destroyed.
    VideoPlayer& player = screen->addComponent<VideoPlayer>();
    std::vector<std::string> events;

    void SetUp() override {
        fs::create_directories(dir);
        // std::to_string prints six decimals, so a length of 2.5 is recorded as "prepared
        // 2.500000".
        player.prepareCompleted.subscribe([this](VideoPlayer& p) { events.push_back("prepared " + std::to_string(p.length())); });
        player.loopPointReached.subscribe([this](VideoPlayer&) { events.push_back("end"); });
        player.errorReceived.subscribe([this](VideoPlayer&, const std::string&) { events.push_back("error"); });
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string video(const std::string& name, const char* sidecar = nullptr) {
        fs::path p = dir / name;
        std::ofstream(p) << "not really a video";
        if (sidecar) std::ofstream(p.string() + ".json") << sidecar;
        return p.string();
    }
    void frames(int n) { engine.stepFrames(n, 0.5); }
};

TEST_F(VideoPlayerTest, PreparesOnTheNextFrameThenReachesTheEnd) {
    player.setUrl(video("ad.mp4", R"({"length": 2.5, "width": 640, "height": 360})"));
    player.prepare();
    EXPECT_FALSE(player.isPrepared());
    frames(1);
    ASSERT_TRUE(player.isPrepared());
    EXPECT_EQ(events, (std::vector<std::string>{"prepared 2.500000"}));
    EXPECT_EQ(player.width(), 640);
    EXPECT_DOUBLE_EQ(player.length(), 2.5);

    player.play();
    // Four frames give 4 x 0.5 = 2.0 s, just short of the 2.5 s length; the fifth lands exactly on
    // the end.
    frames(4);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.time(), 2.0);
    frames(1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(events.back(), "end");
    // More frames after the end must not raise the event again.
    frames(4);
    EXPECT_EQ(std::count(events.begin(), events.end(), "end"), 1);

    // Playing again after the end starts over.
    player.play();
    EXPECT_DOUBLE_EQ(player.time(), 0.0);
    frames(1);
    EXPECT_DOUBLE_EQ(player.time(), 0.5);
}

TEST_F(VideoPlayerTest, PlaybackFollowsTheChosenClock) {
    // The frames field excludes the one spent preparing. With the default length of 15 s, 31
    // frames in real time make 15.5 s, and the time stops at 15.0. Looping for 35 frames makes
    // 17.5 s, which wraps once to 2.5. At half speed, 10 frames add 10 x 0.5 x 0.5 = 2.5 s. At
    // scale 0 game time stands still, yet the player still counts as playing.
    struct Case {
        const char* label;
        VideoTimeUpdateMode mode;
        bool looping;
        float timeScale;
        int frames;
        double time;
        int ends;
        bool playing;
    };
    const Case cases[] = {
        {"default length, real time", VideoTimeUpdateMode::UnscaledGameTime, false, 0.0f, 31, 15.0, 1, false},
        {"game time pauses with the game", VideoTimeUpdateMode::GameTime, false, 0.0f, 31, 0.0, 0, true},
        {"game time at half speed", VideoTimeUpdateMode::GameTime, false, 0.5f, 10, 2.5, 0, true},
        {"looping starts over", VideoTimeUpdateMode::UnscaledGameTime, true, 1.0f, 35, 2.5, 1, true},
    };
    std::string file = video("plain.mp4"); // no sidecar: the default length
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        Time::setTimeScale(c.timeScale);
        player.setUrl(file);
        player.setTimeUpdateMode(c.mode);
        player.setLooping(c.looping);
        player.play(); // prepares first
        frames(1);
        ASSERT_TRUE(player.isPlaying());
        frames(c.frames);
        EXPECT_NEAR(player.time(), c.time, 1e-9);
        EXPECT_EQ(std::count(events.begin(), events.end(), "end"), c.ends);
        EXPECT_EQ(player.isPlaying(), c.playing);
        // Stopping also drops the prepared state, so the next case starts with a fresh preparation
        // on the same player.
        player.stop();
        EXPECT_FALSE(player.isPrepared());
    }
    // The scale is set through a static call and not on this fixture's engine, so it is put back
    // to normal for later tests.
    Time::setTimeScale(1);
}

TEST_F(VideoPlayerTest, MissingFileReportsAnError) {
    std::string reason;
    player.errorReceived.subscribe([&](VideoPlayer&, const std::string& why) { reason = why; });
    LogCapture log;
    player.setUrl((dir / "gone.mp4").string());
    player.play();
    // Three frames but a single "error" event: a failed preparation is not tried again on later
    // frames.
    frames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"error"}));
    EXPECT_NE(reason.find("gone.mp4"), std::string::npos);
    EXPECT_TRUE(log.contains(LogLevel::Error, "gone.mp4"));
    EXPECT_FALSE(player.isPrepared());
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(VideoPlayerTest, EndHandlerMayDestroyThePlayer) {
    player.setUrl(video("short.mp4", R"({"length": 1})"));
    // The handler destroys the player while the player is still raising its own event, so the
    // player must not touch its members once the handlers return. With a length of 1 s, frame one
    // prepares, frame three reaches the end, and the fourth already runs without the object.
    player.loopPointReached.subscribe([this](VideoPlayer&) { GameObject::destroyImmediate(screen); });
    player.play();
    frames(4);
    EXPECT_FALSE(screen);
    // Further frames check that the engine no longer updates the destroyed player; from here on
    // the fixture's reference must not be used.
    frames(2);
}

} // namespace

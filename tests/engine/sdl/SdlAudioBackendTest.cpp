#include "engine/sdl/SdlAudioBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// SDL's dummy driver: a real device object with nowhere to play, so the mix is read directly.
std::unique_ptr<SdlAudioBackend> openDummy() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    return SdlAudioBackend::open(/*start=*/false);
}

std::shared_ptr<AudioClip> constantClip(int16_t value, int frames, int rate) {
    return std::make_shared<AudioClip>("tone", std::vector<int16_t>(static_cast<std::size_t>(frames), value), 1, rate);
}

} // namespace

TEST(SdlAudioBackend, MixesVoicesAtTheirVolumeAndEndsUnloopedClips) {
    auto audio = openDummy();
    ASSERT_NE(audio, nullptr);
    const int rate = audio->deviceRate();
    auto a = audio->createVoice(), b = audio->createVoice();
    audio->play(a, constantClip(16000, 100, rate), 0);
    audio->setSettings(a, {.volume = 0.5f, .pitch = 1, .loop = false});
    audio->play(b, constantClip(-4000, 1000, rate), 0);
    audio->setSettings(b, {.volume = 1, .pitch = 1, .loop = true});

    std::vector<int16_t> out(2 * 50);
    audio->mix(out.data(), 50);
    // Mono reaches both channels; voices add.
    EXPECT_NEAR(out[0], 8000 - 4000, 2);
    EXPECT_NEAR(out[1], 8000 - 4000, 2);
    EXPECT_TRUE(audio->isPlaying(a));

    std::vector<int16_t> more(2 * 100);
    audio->mix(more.data(), 100);
    EXPECT_FALSE(audio->isPlaying(a)) << "the short clip ended";
    EXPECT_NEAR(more.back(), -4000, 2) << "the looping one goes on";
    EXPECT_TRUE(audio->isPlaying(b));

    // Pausing everything (the listener) silences the mix and holds the position.
    const double at = audio->time(b);
    audio->setAllPaused(true);
    audio->mix(more.data(), 100);
    EXPECT_EQ(more[10], 0);
    EXPECT_DOUBLE_EQ(audio->time(b), at);
    EXPECT_TRUE(audio->isPaused(b));
}

TEST(SdlAudioBackend, ClipsWithoutSamplesKeepTimeAndStopAtTheirEnd) {
    auto audio = openDummy();
    ASSERT_NE(audio, nullptr);
    auto v = audio->createVoice();
    audio->play(v, std::make_shared<AudioClip>("described", 1.0f), 0.25);
    audio->update(0.5);
    EXPECT_NEAR(audio->time(v), 0.75, 1e-6);
    audio->update(0.5);
    EXPECT_FALSE(audio->isPlaying(v));
    audio->destroyVoice(v);
    EXPECT_FALSE(audio->isPlaying(v));
}

// The started device mixes on SDL's own thread while the game thread changes voices; the
// ThreadSanitizer build runs this to catch state shared without the lock.
TEST(SdlAudioBackend, VoicesChangeWhileTheDeviceThreadMixes) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto audio = SdlAudioBackend::open(/*start=*/true);
    ASSERT_NE(audio, nullptr);
    const int rate = audio->deviceRate();
    auto clip = constantClip(1000, rate / 10, rate);
    for (int round = 0; round < 200; ++round) {
        auto v = audio->createVoice();
        audio->play(v, clip, 0);
        audio->setSettings(v, {.volume = 0.5f, .pitch = 1.5f, .loop = round % 2 == 0});
        audio->seek(v, 0.01);
        audio->setAllPaused(round % 7 == 0);
        audio->update(0.001);
        (void)audio->time(v);
        if (round % 3 == 0) audio->stop(v);
        audio->destroyVoice(v);
    }
    audio->setAllPaused(false);
    auto last = audio->createVoice();
    audio->play(last, clip, 0);
    // The dummy device consumes sound in real time, so the voice ends on its own.
    for (int i = 0; i < 400 && audio->isPlaying(last); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(audio->isPlaying(last)) << "the device thread mixed the clip to its end";
}

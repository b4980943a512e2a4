// Sound clips decoded from the game's Ogg Vorbis files, and what happens with files that are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

using namespace engine;

// Checks each clip's format, length and raw samples against known values. Lengths may differ by
// 0.02 seconds.
TEST(AudioClipDecode, TheGamesClipsDecodeToRealSamples) {
    struct Case {
        const char* path;
        float seconds;
    };
    for (Case c : {Case{"audio/menu_music", 8.0f}, Case{"audio/button_press", 0.06f}, Case{"audio/splash", 1.1f}}) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<AudioClip> clip = AudioClip::loadSound(c.path);
        ASSERT_TRUE(clip);
        // Dropping the six characters of "audio/" leaves the bare name, such as "menu_music".
        EXPECT_EQ(clip->name(), std::string(c.path).substr(6));
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_NEAR(clip->length(), c.seconds, 0.02f);
        ASSERT_TRUE(clip->hasSampleData());
        // samples() counts per channel, so the interleaved buffer holds samples times channels
        // values.
        EXPECT_EQ(clip->sampleData().size(), std::size_t(clip->samples()) * clip->channels());
        // std::abs works on int here, so even -32768 has a representable magnitude.
        const auto loudest = std::max_element(clip->sampleData().begin(), clip->sampleData().end(),
                                              [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*loudest), 1000) << "not silence";
    }
}

TEST(AudioClipDecode, BadDataIsRefusedWithAWarning) {
    // Empty input, then input with the right first four bytes and nonsense after them, so checking
    // the start alone is not enough.
    for (std::string_view bytes : {std::string_view(), std::string_view("OggS but not really a vorbis stream")}) {
        LogCapture log;
        EXPECT_FALSE(AudioClip::decodeOgg(bytes, "broken"));
        EXPECT_TRUE(log.contains(LogLevel::Warning, "AudioClip 'broken'"));
    }
    // A missing file is reported by its path, while undecodable data is reported by the clip name.
    LogCapture log;
    EXPECT_FALSE(AudioClip::loadSound("audio/no_such_clip"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no sound at \"audio/no_such_clip\""));
}

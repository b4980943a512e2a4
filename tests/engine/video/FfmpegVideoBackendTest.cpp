// The FFmpeg backend on real files: lengths and sizes from the container, the limits, the
// fallback for files that are no video, and frames that follow the playback time.

#include "engine/video/FfmpegVideoBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// One row of the table below. Length and width are compared only when ok is true, and error only
// when it is false, so the 601 and 4112 in the refused rows merely describe those files.
struct OpenCase {
    std::string what, path;
    bool ok;
    double length;
    int width;
    const char* error; // part of the reason when refused
};

TEST(FfmpegVideoBackendTest, OpensRealVideosWithinTheLimitsAndFallsBackForOtherFiles) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    const fs::path dir = fs::temp_directory_path() / ("hr_ffmpeg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before the backend opens the file.
    std::ofstream(dir / "text.mp4") << "hello, no video here";
    std::ofstream(dir / "sidecar.mp4") << "not a video either";
    // The sidecar's name is the full video name plus ".json", extension included. It gives a
    // length only, so the matching row expects 12.4 seconds but still the fallback width of 1280.
    std::ofstream(dir / "sidecar.mp4.json") << R"({"length": 12.4})";
    const std::vector<OpenCase> cases = {
        {"demo creative", HR_CREATIVES "/102/video.mp4", true, 4.0, 320, ""},
        {"longer than ten minutes", HR_VIDEO_DATA "/long.mp4", false, 601, 16, "lasts"},
        {"wider than 4096", HR_VIDEO_DATA "/wide.mp4", false, 1, 4112, "beyond 4096"},
        {"text named .mp4", (dir / "text.mp4").string(), true, HeadlessVideoBackend::kDefaultLength, 1280, ""},
        {"fixture with a sidecar", (dir / "sidecar.mp4").string(), true, 12.4, 1280, ""},
        {"missing", (dir / "missing.mp4").string(), false, 0, 0, "no video file"},
    };
    FfmpegVideoBackend backend;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        VideoBackend::Media m = backend.open(c.path);
        EXPECT_EQ(m.ok, c.ok) << m.error;
        if (c.ok) {
            EXPECT_NEAR(m.length, c.length, 0.05);
            EXPECT_EQ(m.width, c.width);
        } else {
            // Looks for a fragment, so the rest of the message can be reworded without breaking
            // the test.
            EXPECT_NE(m.error.find(c.error), std::string::npos) << m.error;
        }
    }
    fs::remove_all(dir);
}

TEST(FfmpegVideoBackendTest, FramesFollowThePlaybackTimeAndRewind) {
    FfmpegVideoBackend backend;
    const std::string video = HR_CREATIVES "/102/video.mp4";
    ASSERT_TRUE(backend.open(video).ok);
    Texture target;
    // The size set here is the size of the picture that comes back: 64 x 36 pixels at 4 bytes each
    // make 9216 bytes, although the video itself is 320 x 180.
    target.width = 64;
    target.height = 36;
    backend.renderFrame(video, 0.2, target);
    ASSERT_EQ(target.rgba.size(), 64u * 36u * 4u);
    // A real copy, because the next call writes its frame into the same texture.
    const std::vector<uint8_t> early = target.rgba;
    backend.renderFrame(video, 3.0, target);
    EXPECT_NE(target.rgba, early) << "the box moves across the picture";
    backend.renderFrame(video, 0.2, target);
    EXPECT_EQ(target.rgba, early) << "going back decodes the same frame again";

    // Two players at once, each on its own texture and time, frames drawn alternately.
    Texture other;
    other.width = 64;
    other.height = 36;
    // The two videos are always at different times: 0.5 against 1.5, then 1.0 against 2.0, then
    // 1.5 against 2.5. If they shared a decoding position, one would disturb the other. The first
    // player ends at 2.5, so the request for 0.2 afterwards is another step back and must match
    // the early frame byte for byte.
    for (double t : {0.5, 1.0, 1.5}) {
        backend.renderFrame(HR_CREATIVES "/102/interstitial-video.mp4", t, other);
        backend.renderFrame(video, t + 1.0, target);
    }
    EXPECT_EQ(other.rgba.size(), 64u * 36u * 4u);
    backend.renderFrame(video, 0.2, target);
    EXPECT_EQ(target.rgba, early);

    Texture own; // no size: the picture's own
    backend.renderFrame(video, 1.0, own);
    EXPECT_EQ(own.width, 320);
    EXPECT_EQ(own.height, 180);
}

TEST(FfmpegVideoBackendTest, TheSoundTrackDecodesToAStereoClipOfTheVideosLength) {
    FfmpegVideoBackend backend;
    std::shared_ptr<AudioClip> clip = backend.audioTrack(HR_CREATIVES "/102/video.mp4");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_NEAR(clip->length(), 4.0, 0.1);
    // A silent clip would pass the checks on channels, frequency and length, so at least one
    // sample has to be non-zero.
    EXPECT_TRUE(std::any_of(clip->sampleData().begin(), clip->sampleData().end(), [](int16_t s) { return s != 0; }));
    // These are the files that open() refuses for length and width; here the refusal shows as an
    // empty pointer.
    EXPECT_FALSE(backend.audioTrack(HR_VIDEO_DATA "/long.mp4")) << "beyond the limits: no sound either";
    EXPECT_FALSE(backend.audioTrack(HR_VIDEO_DATA "/wide.mp4"));
}

} // namespace
} // namespace engine

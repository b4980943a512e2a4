#pragma once
// Backend on FFmpeg: opening a file reads its real length and picture size from the container
// and refuses pictures or lengths beyond the limits below; frames are decoded into the player's
// target texture (scaled to the texture's size, or the picture's when it has none). A file
// FFmpeg cannot read as a video is opened by the headless backend (a sidecar length or the
// default), so fixtures without real video keep working.

#include "engine/video/HeadlessVideoBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class FfmpegVideoBackend : public VideoBackend {
public:
    static constexpr int kMaxSide = 4096;
    static constexpr double kMaxSeconds = 600;

    FfmpegVideoBackend();
    ~FfmpegVideoBackend() override;

    Media open(const std::string& path) override;
    void renderFrame(const std::string& path, double time, Texture& target) override;
    /// The first audio stream as 16-bit stereo at 44.1 kHz, at most kMaxSeconds long.
    std::shared_ptr<AudioClip> audioTrack(const std::string& path) override;

    /// Length and picture size of a real video file; !ok (with the reason) when FFmpeg cannot
    /// read it as one or it lies beyond the limits.
    static Media probe(const std::string& path);

private:
    struct Decoder;
    // One decoder per target texture (each player draws into its own), the most recent first;
    // a few at most, so players that went away do not hold theirs for long.
    static constexpr std::size_t kMaxDecoders = 4;
    std::vector<std::unique_ptr<Decoder>> decoders_;
    HeadlessVideoBackend fallback_;
};

} // namespace engine

#pragma once
// Opens and decodes video files for VideoPlayer. A backend that cannot decode still reports the
// file's length so playback timing and end notifications work.

#include "engine/audio/AudioClip.h"
#include "engine/core/Texture.h"

#include <memory>

#include <string>

namespace engine {

class VideoBackend {
public:
    /// What opening a file found out.
    struct Media {
        bool ok = false;
        double length = 0; // seconds
        int width = 0;
        int height = 0;
        std::string error; // why it failed, when !ok
    };

    virtual ~VideoBackend();

    /// Opens `path` for playback.
    virtual Media open(const std::string& path) = 0;
    /// Draws the picture at `time` seconds of `path` into `target`; may do nothing.
    virtual void renderFrame(const std::string& path, double time, Texture& target) = 0;
    /// The sound of `path` as a clip to play beside the picture; nullptr when it has none (or
    /// the backend decodes no sound).
    virtual std::shared_ptr<AudioClip> audioTrack(const std::string& path);
};

} // namespace engine

#pragma once
// The engine's video service: the backend (FFmpeg by default) and the live video players.
// Made on first use through Engine::service<VideoSystem>(). Once a frame, before update, it
// finishes pending preparations and moves playing videos on.

#include "engine/video/VideoBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class VideoPlayer;

class VideoSystem {
public:
    VideoSystem();
    ~VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;

    VideoBackend& backend() { return *backend_; }
    /// Replaces the backend (for players prepared from then on).
    void setBackend(std::unique_ptr<VideoBackend> backend);

    /// Runs the once-a-frame work now (the engine calls it).
    void update(double gameDelta, double realDelta);

private:
    friend class VideoPlayer;

    void add(VideoPlayer& p);
    void remove(VideoPlayer& p);

    std::unique_ptr<VideoBackend> backend_;
    std::vector<VideoPlayer*> players_;
    std::string hookName_;
};

} // namespace engine

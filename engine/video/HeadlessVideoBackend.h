#pragma once
// Backend without a decoder: a file opens when it exists. Its length (and picture size) come
// from a sidecar "<file>.json" such as {"length": 12.4, "width": 1280, "height": 720}, else a
// fixed default. Frames are not drawn.

#include "engine/video/VideoBackend.h"

namespace engine {

class HeadlessVideoBackend : public VideoBackend {
public:
    static constexpr double kDefaultLength = 15.0;
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    Media open(const std::string& path) override;
    void renderFrame(const std::string&, double, Texture&) override {}
};

} // namespace engine

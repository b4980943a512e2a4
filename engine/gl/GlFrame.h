#pragma once
// The current GL context's frame: what drives it (for the start-up log) and the back buffer read
// back for screenshots.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class GlFrame {
public:
    /// "OpenGL <version> on <renderer>" of the current context.
    static std::string describe();
    /// The back buffer's pixels as RGBA rows, top row first.
    static std::vector<uint8_t> readPixels(int width, int height);
};

} // namespace engine

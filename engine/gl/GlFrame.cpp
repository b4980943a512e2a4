/*
 * Asks the current GL context for its version and renderer, and copies its back buffer into memory
 * as an upright image.
 */
#include "engine/gl/GlFrame.h"

#include "engine/gl/Gl.h"

#include <algorithm>
#include <cstring>

namespace engine {

std::string GlFrame::describe() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?");
}

std::vector<uint8_t> GlFrame::readPixels(int w, int h) {
    // Negative sizes count as 0, so an empty result returns before any GL call.
    std::vector<uint8_t> rows(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h) * 4);
    if (rows.empty()) return rows;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK names a buffer of the window's framebuffer, so that one must be bound for reading.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first.
    std::vector<uint8_t> flipped(rows.size());
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    // With h = 3, output row 0 comes from GL row 2.
    for (int y = 0; y < h; ++y)
        std::memcpy(flipped.data() + static_cast<std::size_t>(y) * stride,
                    rows.data() + static_cast<std::size_t>(h - 1 - y) * stride, stride);
    return flipped;
}

} // namespace engine

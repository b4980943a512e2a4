#pragma once
// One small window per test program, its back buffer read back as pixels (top row first).

#include "engine/gl/GlFrame.h"
#include "engine/sdl/DesktopWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace gltest {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

inline engine::DesktopWindow* window() {
    static engine::DesktopWindow w;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (engine::DesktopWindow::displayAvailable()) w.open("gl tests", kWidth, kHeight, false);
    }
    return w.isOpen() ? &w : nullptr;
}

#define HR_NEED_GL()                                                                                                             \
    do {                                                                                                                         \
        if (!gltest::window()) GTEST_SKIP() << "no display and no xvfb-run";                                                     \
    } while (0)

struct Frame {
    std::vector<uint8_t> px;
    static Frame read() { return {engine::GlFrame::readPixels(kWidth, kHeight)}; }
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // Mean luma over a square of side 2r+1 around (x, y).
    double luma(int x, int y, int r = 3) const {
        double sum = 0;
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const auto c = at(std::clamp(x + dx, 0, kWidth - 1), std::clamp(y + dy, 0, kHeight - 1));
                sum += 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
                ++n;
            }
        return sum / n;
    }
    // Pixels that differ from the other frame's inside [x0, x1) x [y0, y1).
    int differing(const Frame& o, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x) {
                const auto a = at(x, y), b = o.at(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12) ++n;
            }
        return n;
    }
};

} // namespace gltest

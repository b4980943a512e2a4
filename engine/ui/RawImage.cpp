/*
 * Computes how a texture fits a box and the average colour of a part of it. placeIn either shrinks
 * the area (Fit) or narrows the shown span of the texture (Cover).
 */
#include "engine/ui/RawImage.h"

#include <algorithm>
#include <cmath>

namespace engine {

RawImage::Placement RawImage::placeIn(Rect box) const {
    const Texture* t = texture_.get();
    // Without usable sizes the whole box is returned with the full uv, which also avoids dividing
    // by zero.
    if (!t || t->width <= 0 || t->height <= 0 || box.width <= 0 || box.height <= 0) return {box};
    const float aspect = static_cast<float>(t->width) / static_cast<float>(t->height);
    const float boxAspect = box.width / box.height;
    if (scaleMode_ == ScaleMode::Cover) {
        // The picture's span that has the box's proportions, from its middle.
        if (aspect > boxAspect) {
            // A 200x100 texture in a square box: w = 1 / 2, so uv runs from 0.25 to 0.75 across.
            const float w = boxAspect / aspect;
            return {box, Rect{(1 - w) / 2, 0, w, 1}};
        }
        const float h = aspect / boxAspect;
        return {box, Rect{0, (1 - h) / 2, 1, h}};
    }
    // Fit the width first; the same texture in a 100x100 box becomes 100x50, set 25 in from the
    // edge.
    float w = box.width, h = w / aspect;
    if (h > box.height) {
        h = box.height;
        w = h * aspect;
    }
    return {Rect{box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h}};
}

std::optional<Color> RawImage::meanColor(Rect uv) const {
    const Texture* t = texture_.get();
    if (!t || t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<std::size_t>(t->width) * t->height * 4)
        return std::nullopt;
    // Rounds outwards to whole pixels and keeps at least one, so an empty or outlying span still
    // has a pixel to average.
    auto span = [](float from, float size, int n) {
        const int a = std::clamp(static_cast<int>(std::floor(from * static_cast<float>(n))), 0, n - 1);
        const int b = std::clamp(static_cast<int>(std::ceil((from + size) * static_cast<float>(n))), a + 1, n);
        return std::pair{a, b};
    };
    const auto [x0, x1] = span(uv.x, uv.width, t->width);
    const auto [y0, y1] = span(uv.y, uv.height, t->height);
    double sum[4] = {0, 0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &t->rgba[(static_cast<std::size_t>(y) * t->width + x) * 4];
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
    const double n = static_cast<double>(x1 - x0) * (y1 - y0) * 255.0;
    return Color{static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n),
                 static_cast<float>(sum[3] / n)};
}

} // namespace engine

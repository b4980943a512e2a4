#pragma once
// Axis-aligned rectangle of the UI layout: lower-left corner and size.

#include "engine/core/Math.h"

namespace engine {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    Vec2 min() const { return Vec2{x, y}; }
    Vec2 max() const { return Vec2{x + width, y + height}; }
    Vec2 size() const { return Vec2{width, height}; }
    Vec2 center() const { return Vec2{x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

} // namespace engine

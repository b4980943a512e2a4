#pragma once
// Root of a UI tree: its size is the screen the layout fills; sort order decides which canvas
// draws over which.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
public:
    /// Higher draws on top.
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int order) { sortOrder_ = order; }
    /// Size of the screen area the canvas covers, in UI units.
    Vec2 size() const { return size_; }
    void setSize(Vec2 size) { size_ = size; }

private:
    int sortOrder_ = 0;
    Vec2 size_{1920, 1080};
};

} // namespace engine

#pragma once
// Layout of a UI element inside its parent's rectangle: anchors (fractions of the parent rect),
// the pivot's offset from the anchors, the size beyond the anchors' span, and the pivot.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vec2 v) { anchorMin_ = v; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vec2 v) { anchorMax_ = v; }
    /// Sets both anchors at once.
    void setAnchors(Vec2 min, Vec2 max) {
        anchorMin_ = min;
        anchorMax_ = max;
    }
    /// Offset of the pivot from the anchors' reference point.
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    /// Size added to the span between the anchors (the whole size when the anchors meet).
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 v) { sizeDelta_ = v; }
    /// Point of the rect the element is placed and rotated by, as fractions of its size.
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 v) { pivot_ = v; }

    /// Own rectangle with the pivot at the origin. A root canvas spans the canvas size.
    Rect rect() const;
    /// The same rectangle placed in the parent's rect space (the parent's pivot at the origin).
    Rect rectInParent() const;
    /// Width and height of rect().
    Vec2 size() const {
        const Rect r = rect();
        return Vec2{r.width, r.height};
    }

private:
    Rect parentRect() const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};
    Vec2 pivot_{0.5f, 0.5f};
};

} // namespace engine

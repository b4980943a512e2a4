/*
 * Resolves anchors, pivot and size into rectangles, on demand and without caching. rect() asks
 * parentRect() for the parent's size, which calls the parent's rect() in turn, so a query climbs
 * until a root canvas or a parent without layout ends it.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

Rect RectTransform::parentRect() const {
    GameObject* parent = gameObject().parent().get();
    if (!parent) return {};
    if (const auto* rt = parent->getComponent<RectTransform>()) return rt->rect();
    if (const auto* canvas = parent->getComponent<Canvas>()) {
        const Vec2 s = canvas->size();
        // Centred on the origin, as a canvas with its pivot in the middle.
        return Rect{-0.5f * s.x, -0.5f * s.y, s.x, s.y};
    }
    return {};
}

Rect RectTransform::rect() const {
    float width = 0;
    float height = 0;
    GameObject* parent = gameObject().parent().get();
    const Canvas* canvas = getComponent<Canvas>();
    if (canvas && (!parent || !parent->getComponent<RectTransform>())) {
        // A root canvas covers the whole screen whatever its own anchors say.
        width = canvas->size().x;
        height = canvas->size().y;
    } else {
        const Rect p = parentRect();
        // Anchors 0 and 1 in a parent 200 wide with sizeDelta -20 give 180.
        width = p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
        height = p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    }
    return Rect{-pivot_.x * width, -pivot_.y * height, width, height};
}

Rect RectTransform::rectInParent() const {
    const Rect own = rect();
    const Rect p = parentRect();
    // The anchors' reference point: the anchor box sampled at the pivot.
    const float refX = p.x + p.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x);
    // For a centred element 100 wide at position 10, in a centred parent, the pivot lands at 10
    // and the left edge at -40.
    const float refY = p.y + p.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y);
    const float pivotX = refX + anchoredPosition_.x;
    const float pivotY = refY + anchoredPosition_.y;
    return Rect{pivotX + own.x, pivotY + own.y, own.width, own.height};
}

} // namespace engine

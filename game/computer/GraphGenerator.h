#pragma once
// The exchange's rate graph: one dot per rate joined by lines, three value labels on the
// vertical axis and the game days' dates on the horizontal one.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "engine/ui/RectTransform.h"

#include <string>
#include <vector>

class GraphGenerator : public engine::Component {
public:
    std::vector<engine::Handle<engine::RectTransform>> VerticalSide;   ///< value labels, top first
    std::vector<engine::Handle<engine::RectTransform>> HorizontalSide; ///< date labels, left first
    std::string circleSprite;
    engine::Resources::Template spwanCricle;              ///< one dot: an image with a text label below it
    engine::Handle<engine::RectTransform> graphContainer; ///< drawing area; child 0 is background
    engine::Handle<engine::RectTransform> VerticalContainer, HorizontalContainer;

    void ShowGraph(const std::vector<float>& valueList);
    void DeletePreviousGraph();
    void printVerticalValues(float max, float min);
    void printHorizontalValues();
    engine::Handle<engine::GameObject> CreateCircle(engine::Vec2 anchoredPosition);
    void CreateDotConnection(engine::Vec2 dotPositionA, engine::Vec2 dotPositionB);
    /// Degrees, 0 <= angle < 360.
    static float GetAngleFromVectorFloat(engine::Vec2 dir);
};

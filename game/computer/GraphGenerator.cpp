/*
 * Draws a list of rates as dots joined by thin bars inside a container and fills in the axis
 * labels. ShowGraph runs the whole sequence: it removes the old drawing, scales to the highest
 * rate, writes the labels, then places each dot and links it to the one before. Dot heights come
 * from the list passed in, but the dates come from the save data and are matched to labels by
 * position alone.
 */
#include "game/computer/GraphGenerator.h"

#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "engine/text/Parse.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/save/SaveData.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Null when the handle is empty or no text is found beneath it, so callers test the result.
engine::Text* labelOf(const engine::Handle<engine::RectTransform>& rect) {
    return rect ? rect->gameObject().getComponentInChildren<engine::Text>(true) : nullptr;
}

engine::Vec2 normalizedOrZero(engine::Vec2 v) {
    const float len = v.length();
    // Two points in the same place give a zero vector instead of a division by zero.
    return len > 0.00001f ? v / len : engine::Vec2{};
}

} // namespace

void GraphGenerator::ShowGraph(const std::vector<float>& valueList) {
    // Comes before the checks, so an empty list still clears the old graph.
    DeletePreviousGraph();
    if (!graphContainer) {
        engine::Log::error("graph: no drawing area");
        return;
    }
    if (valueList.empty()) {
        engine::Log::warning("graph: no rates to draw");
        return;
    }
    const float h = graphContainer->size().y;
    const auto [lo, hi] = std::minmax_element(valueList.begin(), valueList.end());
    // The headroom keeps the highest dot below the top edge. With a highest rate of 150 and a
    // height of 300, yMax is 200 and that dot sits at 225.
    const float yMax = *hi + 50.0f;
    printVerticalValues(yMax, *lo - 10.0f);
    printHorizontalValues();

    // The step changes as it goes: 80, 130, 160, 170, 160. Multiplied by the dot's number, this
    // puts five dots at x = 80, 260, 480, 680 and 800. The spacing is tuned for five rates; a
    // sixth would land at 780, left of the fifth.
    float step = 80;
    int increment = 50;
    std::optional<engine::Vec2> previous;
    for (std::size_t i = 0; i < valueList.size(); ++i) {
        const float v = valueList[i];
        const engine::Vec2 at{step * static_cast<float>(i + 1), h * (v / yMax)};
        engine::Handle<engine::GameObject> dot = CreateCircle(at);
        if (dot)
            if (auto* label = dot->getComponentInChildren<engine::Text>(true)) label->setText(engine::formatGeneral(v));
        if (previous) CreateDotConnection(*previous, at);
        previous = at;
        step += static_cast<float>(increment);
        increment -= 20;
    }
}

void GraphGenerator::DeletePreviousGraph() {
    if (!graphContainer) return;
    engine::GameObject& area = graphContainer->gameObject();
    if (area.childCount() < 2) return;
    // Starts at 1 to spare the background. Other objects placed after it in the container are
    // treated as part of the old graph.
    for (std::size_t i = 1; i < area.childCount(); ++i) engine::GameObject::destroy(area.child(i));
}

void GraphGenerator::printVerticalValues(float max, float min) {
    if (VerticalSide.size() < 2) {
        engine::Log::warning("graph: fewer than two value labels");
        return;
    }
    if (auto* top = labelOf(VerticalSide.front())) top->setText(engine::formatFixed(max, 2));
    // With exactly two labels this is also the last one, so the minimum written next replaces it.
    if (auto* middle = labelOf(VerticalSide[1])) middle->setText(engine::formatFixed(max * 0.5f, 2));
    if (auto* bottom = labelOf(VerticalSide.back())) bottom->setText(engine::formatFixed(min, 2));
}

void GraphGenerator::printHorizontalValues() {
    const std::vector<std::string>& dates = SaveData::Instance->Dates;
    for (std::size_t i = 0; i < HorizontalSide.size(); ++i) {
        engine::Text* label = labelOf(HorizontalSide[i]);
        if (!label) continue;
        if (i >= dates.size()) {
            engine::Log::warning("graph: no game date for label " + std::to_string(i));
            continue;
        }
        // A saved date may carry a time or be a bare date, so both forms are tried. If neither
        // fits, the label keeps its old text and the loop goes on.
        std::optional<engine::DateTime> day = engine::parseShortDateTime(dates[i]);
        if (!day) day = engine::parseShortDate(dates[i]);
        if (!day) {
            engine::Log::warning("graph: cannot read the game date \"" + dates[i] + "\"");
            continue;
        }
        label->setText(engine::formatShortDate(*day));
    }
}

// Returns an empty handle when there is no template or container, or when spawning fails;
// ShowGraph then skips the label but still draws the joining line.
engine::Handle<engine::GameObject> GraphGenerator::CreateCircle(engine::Vec2 anchoredPosition) {
    if (!spwanCricle || !graphContainer) return {};
    engine::Handle<engine::GameObject> dot = spwanCricle({});
    if (!dot) return {};
    dot->setParent(graphContainer->gameObject().handle(), false);
    if (auto* image = dot->getComponent<engine::Image>()) image->setSpriteName(circleSprite);
    auto* rect = dot->getComponent<engine::RectTransform>();
    if (!rect) rect = &dot->addComponent<engine::RectTransform>();
    rect->setAnchoredPosition(anchoredPosition);
    rect->setSizeDelta({11, 11});
    // Both anchors sit in one corner, so positions count from the same origin as ShowGraph's
    // coordinates.
    rect->setAnchors({0, 0}, {0, 0});
    return dot;
}

void GraphGenerator::CreateDotConnection(engine::Vec2 a, engine::Vec2 b) {
    if (!graphContainer) return;
    engine::Handle<engine::GameObject> line = engine::GameObject::create("dotConnection");
    line->setParent(graphContainer->gameObject().handle(), false);
    auto& rect = line->addComponent<engine::RectTransform>();
    line->addComponent<engine::Image>().setColor({1, 1, 1, 0.5f});
    const engine::Vec2 dir = normalizedOrZero(b - a);
    const float d = (b - a).length();
    rect.setAnchors({0, 0}, {0, 0});
    rect.setSizeDelta({d, 3});
    // The bar is centred halfway between the points and then turned. From (0, 0) to (30, 40) it is
    // 50 long, centred at (15, 20) and turned about 53 degrees.
    rect.setAnchoredPosition(a + dir * d * 0.5f);
    line->transform().setLocalEulerAngles({0, 0, GetAngleFromVectorFloat(dir)});
}

float GraphGenerator::GetAngleFromVectorFloat(engine::Vec2 dir) {
    dir = normalizedOrZero(dir);
    float n = std::atan2(dir.y, dir.x) * 57.29578f;
    // atan2 gives negative angles for downward directions: straight down is -90, which becomes
    // 270. A zero vector gives 0.
    if (n < 0) n += 360;
    return n;
}

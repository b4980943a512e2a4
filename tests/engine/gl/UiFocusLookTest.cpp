// The UI renderer in a real context: a viewport cuts a row at its edge; a focused control wears
// a ring the same control without focus does not.

#include "tests/engine/gl/GlWindow.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gl/Gl.h"
#include "engine/gl/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;
using gltest::Frame;
using gltest::kHeight;
using gltest::kWidth;

namespace {

constexpr float kAspect = static_cast<float>(kWidth) / kHeight;

Handle<GameObject> placed(const std::string& name, Handle<GameObject> parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                          Vec2 position, Vec2 size) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<RectTransform>();
    rt.setAnchors(anchorMin, anchorMax);
    rt.setPivot(pivot);
    rt.setAnchoredPosition(position);
    rt.setSizeDelta(size);
    return o;
}

struct Drawn {
    UiRenderer ui;
    UiLayout layout;
    bool ready() {
        return ui.init(std::string(HR_ASSETS_DIR) + "/fonts/DejaVuSans.ttf") &&
               ui.loadSkin(std::string(HR_ASSETS_DIR) + "/desktop/ui_style.json");
    }
    Frame draw(Engine& engine) {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.3f, 0.3f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        layout.build(engine.scenes(), kAspect);
        ui.draw(layout, kWidth, kHeight);
        glFinish();
        return Frame::read();
    }
    // Window pixels (top-left origin) of a canvas point.
    std::pair<int, int> pixel(Vec2 canvas) const {
        const float k = static_cast<float>(kHeight) / layout.canvasSize().y;
        return {static_cast<int>(canvas.x * k), kHeight - static_cast<int>(canvas.y * k)};
    }
};

bool background(const Frame& f, int x, int y) {
    const auto c = f.at(x, y);
    return std::abs(c[0] - 77) <= 2 && std::abs(c[1] - 77) <= 2 && std::abs(c[2] - 77) <= 2;
}

} // namespace

TEST(UiViewport, AHalfShownRowIsDrawnUpToTheViewportsEdgeAndNotBeyond) {
    HR_NEED_GL();
    Engine engine;
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    // A 400 x 200 viewport in the middle; a 100-high row whose lower half hangs below it.
    Handle<GameObject> view = placed("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    view->addComponent<RectMask>();
    Handle<GameObject> row = placed("Row", view, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 0}, {-40, 100});
    row->addComponent<Image>();
    row->addComponent<Button>();

    Drawn s;
    ASSERT_TRUE(s.ready());
    const Frame f = s.draw(engine);
    const Rect v = *s.layout.rectOf("View");
    const Rect shown = *s.layout.rectOf("Row");
    EXPECT_NEAR(shown.y, v.y, 1e-3f);
    EXPECT_NEAR(shown.height, 50, 1e-3f);

    const int cx = s.pixel(v.center()).first;
    const int edge = s.pixel({0, v.y}).second; // first pixel row below the viewport
    // Above the edge the row's face runs right down to it; below, the window shows through.
    for (int dy : {2, 6, 12}) {
        EXPECT_FALSE(background(f, cx, edge - dy)) << dy << " px above the edge";
        EXPECT_TRUE(background(f, cx, edge + dy - 1)) << dy << " px below the edge";
    }
    int drawnBelow = 0;
    for (int y = edge; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) drawnBelow += !background(f, x, y);
    EXPECT_EQ(drawnBelow, 0) << "nothing of the row (its shadow neither) past the viewport";
}

TEST(UiFocusRing, AFocusedButtonWearsARingAroundItsFaceAndTheSameButtonUnfocusedDoesNot) {
    HR_NEED_GL();
    Engine engine;
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    Handle<GameObject> play = placed("Play", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 80});
    play->addComponent<Image>();
    play->addComponent<Button>();

    Drawn s;
    ASSERT_TRUE(s.ready());
    const Frame plain = s.draw(engine);
    ASSERT_TRUE(s.layout.moveFocus());
    ASSERT_EQ(s.layout.focused(), play.get());
    const Frame focused = s.draw(engine);
    s.layout.clearFocus();
    const Frame cleared = s.draw(engine);

    const Rect r = *s.layout.rectOf("Play");
    const auto [left, top] = s.pixel({r.x, r.y + r.height});
    const auto [right, bottom] = s.pixel({r.x + r.width, r.y});
    const float k = static_cast<float>(kHeight) / s.layout.canvasSize().y;
    const UiRenderer::Skin& skin = s.ui.skin();
    const int reach = static_cast<int>(std::ceil((skin.focusRingGap + skin.focusRingWidth + 1) * k)) + 1;
    // The face itself is left as it is; the ring runs round it within its gap and width.
    EXPECT_EQ(focused.differing(plain, left + 6, top + 6, right - 6, bottom - 6), 0);
    const int perimeter = 2 * ((right - left) + (bottom - top));
    const int ring = focused.differing(plain, left - reach, top - reach, right + reach, bottom + reach);
    EXPECT_GT(ring, perimeter) << "a ring at least a pixel wide all round";
    EXPECT_EQ(ring, focused.differing(plain, left - reach, top - reach, right + reach, bottom + reach + 2 * reach))
        << "nothing drawn beyond the ring";
    // Above the face's middle: a dark band (the ring) and a light one (its rim) against the window.
    double darkest = 255, lightest = 0;
    for (int y = top - reach; y < top; ++y) {
        darkest = std::min(darkest, focused.luma(left + (right - left) / 2, y, 0));
        lightest = std::max(lightest, focused.luma(left + (right - left) / 2, y, 0));
    }
    const double window = plain.luma(left + (right - left) / 2, top - reach, 0);
    EXPECT_LT(darkest, window - 5);
    EXPECT_GT(lightest, window + 30);
    EXPECT_EQ(cleared.differing(plain, 0, 0, kWidth, kHeight), 0) << "without focus, no ring";
}

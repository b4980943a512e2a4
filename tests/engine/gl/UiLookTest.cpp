// The UI renderer in a real context: a button's hovered and pressed faces.

#include "tests/engine/gl/GlWindow.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gl/Gl.h"
#include "engine/gl/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using gltest::Frame;
using gltest::kHeight;
using gltest::kWidth;

// Renders the same button once per pointer state and compares the pixels read back, so the tests
// hold for whatever colours the skin gives and ask just for a change, a direction of brightness or
// equality.
TEST(ButtonHover, AHoveredButtonLightsUpAPressedOneDarkensADisabledOneStaysAsItIs) {
    HR_NEED_GL();
    Engine engine;
    Handle<GameObject> canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    Handle<GameObject> play = GameObject::create("Play", canvas);
    auto& rt = play->addComponent<RectTransform>();
    rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.setSizeDelta({300, 80});
    play->addComponent<Image>();
    Button& button = play->addComponent<Button>();

    UiRenderer ui;
    ASSERT_TRUE(ui.init(std::string(HR_ASSETS_DIR) + "/fonts/DejaVuSans.ttf"));
    ASSERT_TRUE(ui.loadSkin(std::string(HR_ASSETS_DIR) + "/desktop/ui_style.json"));
    UiLayout layout;
    layout.build(engine.scenes(), static_cast<float>(kWidth) / kHeight);
    const auto r = layout.rectOf("Play");
    ASSERT_TRUE(r.has_value());
    const float k = static_cast<float>(kHeight) / layout.canvasSize().y;
    // Canvas y grows upwards and window y downwards, so the button's upper edge gives the smaller
    // y0. In a 600 pixel high window with k = 1, a button from y 260 to 340 gives y0 = 600 - 340 +
    // 4 = 264 and y1 = 600 - 260 - 4 = 336. The 4 pixel inset keeps the border out of the
    // comparison.
    const int x0 = static_cast<int>(r->x * k) + 4, x1 = static_cast<int>((r->x + r->width) * k) - 4;
    const int y0 = kHeight - static_cast<int>((r->y + r->height) * k) + 4, y1 = kHeight - static_cast<int>(r->y * k) - 4;
    const Vec2 centre{(x0 + x1) / 2.0f, (y0 + y1) / 2.0f};
    const Vec2 surface{static_cast<float>(kWidth), static_cast<float>(kHeight)};
    const int area = (x1 - x0) * (y1 - y0);

    // The pointer has to be set before draw(), which picks the face. glFinish() completes the
    // drawing before the pixels are read.
    auto frame = [&](std::optional<Vec2> pointer, bool down) {
        ui.setPointer(pointer, surface, down);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.3f, 0.3f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        layout.build(engine.scenes(), static_cast<float>(kWidth) / kHeight);
        ui.draw(layout, kWidth, kHeight);
        glFinish();
        return Frame::read();
    };
    // The baseline has no pointer at all, which lets the next frame show that a pointer outside
    // the button gives the same picture.
    const Frame idle = frame(std::nullopt, false);
    const Frame away = frame(Vec2{10, 10}, false);
    const Frame hovered = frame(centre, false);
    const Frame pressed = frame(centre, true);
    EXPECT_EQ(away.differing(idle, x0, y0, x1, y1), 0) << "a pointer elsewhere changes nothing";
    EXPECT_GT(hovered.differing(idle, x0, y0, x1, y1), area / 2) << "hovered";
    EXPECT_GT(hovered.luma(static_cast<int>(centre.x), static_cast<int>(centre.y)),
              idle.luma(static_cast<int>(centre.x), static_cast<int>(centre.y)));
    EXPECT_GT(pressed.differing(hovered, x0, y0, x1, y1), area / 2) << "pressed";
    EXPECT_LT(pressed.luma(static_cast<int>(centre.x), static_cast<int>(centre.y)),
              idle.luma(static_cast<int>(centre.x), static_cast<int>(centre.y)));

    // Changed after the earlier frames were read, so idle still holds the enabled face to compare
    // with.
    button.setInteractable(false);
    const Frame off = frame(std::nullopt, false);
    // Pointer over the button and held down at once: one frame covers both hover and press.
    const Frame offHovered = frame(centre, true);
    EXPECT_GT(off.differing(idle, x0, y0, x1, y1), area / 2) << "disabled has its own face";
    EXPECT_EQ(offHovered.differing(off, x0, y0, x1, y1), 0) << "and no hover or press";
}

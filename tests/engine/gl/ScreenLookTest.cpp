// A screen in the room showing a UI canvas: the desk's monitor shows the computer's desktop
// (switched off while nobody sits at it) drawn into its texture, and shows a window opening.

#include "tests/engine/gl/GlWindow.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gl/Gl.h"
#include "engine/gl/RoomRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

using namespace engine;
using gltest::Frame;
using gltest::kHeight;
using gltest::kWidth;

namespace {

Handle<GameObject> panel(const std::string& name, Handle<GameObject> parent, Vec2 at, Vec2 size, Color color,
                         bool active = true) {
    Handle<GameObject> o = GameObject::create(name, parent);
    auto& rt = o->addComponent<RectTransform>();
    rt.setAnchors({0, 0}, {0, 0});
    rt.setPivot({0, 0});
    rt.setAnchoredPosition(at);
    rt.setSizeDelta(size);
    o->addComponent<Image>().setColor(color);
    if (!active) o->setActive(false);
    return o;
}

} // namespace

TEST(MonitorScreen, TheMonitorShowsTheDesktopCanvasAndAWindowOpeningOnIt) {
    HR_NEED_GL();
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(room.init(std::string(HR_ASSETS_DIR) + "/desktop/room_style.json"));
    room.setQuality(RoomRenderer::Quality::Low);

    // The computer's canvas as a game builds it: its desktop switched off (nobody at the computer).
    Handle<GameObject> screen = GameObject::create("ComputerScreen");
    Handle<GameObject> desktop = GameObject::create("Desktop", screen);
    desktop->setActive(false);
    panel("Icon", desktop, {40, 500}, {120, 120}, {0.9f, 0.3f, 0.2f, 1});
    panel("TaskBar", desktop, {0, 0}, {1280, 60}, {0.1f, 0.12f, 0.2f, 1});
    Handle<GameObject> window = panel("Window", desktop, {400, 150}, {700, 450}, {0.15f, 0.7f, 0.3f, 1}, false);

    // The monitor on a desk, seen from in front.
    Handle<GameObject> monitor = GameObject::create("Computer");
    monitor->addComponent<BoxCollider>(Vec3{0.6f, 0.45f, 0.3f}, Vec3{0, 0.225f, 0});
    Handle<GameObject> eye = GameObject::create("Eye");
    eye->transform().setPosition({0, 0.28f, -0.75f});
    Camera& cam = eye->addComponent<Camera>();
    cam.setFieldOfView(40);
    cam.setPixelSize(kWidth, kHeight);
    // The screen's face (the model's screen part: 0.56 x 0.3, its centre 0.28 up).
    auto pixel = [&](Vec3 w) {
        const Vec3 s = cam.worldToScreenPoint(w);
        return std::pair<int, int>{static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
    };
    const auto [ax, ay] = pixel({-0.25f, 0.16f, -0.02f});
    const auto [bx, by] = pixel({0.25f, 0.40f, -0.02f});
    const int x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    ASSERT_GT((x1 - x0) * (y1 - y0), 20000) << "the screen fills a good part of the view";

    auto frame = [&] {
        room.draw(engine.scenes(), kWidth, kHeight, 1.0f / 60);
        glFinish();
        return Frame::read();
    };
    const Frame closed = frame();
    ASSERT_NE(room.screenTexture("ComputerDesktop"), 0u) << "the desktop was drawn into the monitor's texture";
    std::set<int> colours;
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x < x1; x += 3) {
            const auto c = closed.at(x, y);
            colours.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
        }
    EXPECT_GE(colours.size(), 3u) << "the desktop's backdrop, icon and bar, not one flat colour";

    window->setActive(true);
    const Frame soon = frame();
    EXPECT_LT(soon.differing(closed, x0, y0, x1, y1), 200) << "redrawn a few times a second, not every frame";
    room.redrawScreens(engine.scenes());
    const Frame open = frame();
    EXPECT_GT(open.differing(closed, x0, y0, x1, y1), (x1 - x0) * (y1 - y0) / 8) << "the window opening shows on the monitor";

    // Its tree gone, the monitor shows its plain screen again.
    GameObject::destroyImmediate(screen);
    room.redrawScreens(engine.scenes());
    EXPECT_EQ(room.screenTexture("ComputerDesktop"), 0u);
    const Frame gone = frame();
    EXPECT_GT(gone.differing(open, x0, y0, x1, y1), (x1 - x0) * (y1 - y0) / 8);
}

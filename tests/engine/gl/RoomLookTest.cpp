// The room renderer in a real context: product pictures, the sun's shadow by quality level, the
// kept sun map following a caster that moved and taking in casters coming to rest together, High's smoothed edges, and a rig's GPU fans turning
// with the rig's own fans.

#include "tests/engine/gl/GlWindow.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gl/Gl.h"
#include "engine/gl/RoomRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace engine;
using gltest::Frame;
using gltest::kHeight;
using gltest::kWidth;

namespace {

const std::string kStyle = std::string(HR_ASSETS_DIR) + "/desktop/room_style.json";

Handle<GameObject> eye(Vec3 at, float pitch, float fov) {
    Handle<GameObject> o = GameObject::create("Eye");
    o->transform().setPosition(at);
    o->transform().setEulerAngles({pitch, 0, 0});
    o->addComponent<Camera>().setFieldOfView(fov);
    return o;
}

Handle<GameObject> box(const std::string& name, Vec3 at, Vec3 size, Handle<GameObject> parent = {}) {
    Handle<GameObject> o = GameObject::create(name, parent);
    o->transform().setLocalPosition(at);
    o->addComponent<BoxCollider>(size, Vec3{0, size.y / 2, 0});
    return o;
}

// A pixel (top row first) of a world point seen by the camera.
std::pair<int, int> pixelOf(const Camera& cam, Vec3 world) {
    const Vec3 s = cam.worldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
}

// The room drawn once (`dt` seconds on) and read back.
Frame drawn(RoomRenderer& room, Engine& engine, float dt = 1.0f / 60) {
    room.draw(engine.scenes(), kWidth, kHeight, dt);
    glFinish();
    return Frame::read();
}

// Darkest minus lightest floor on a ring of `radius` around (cx, 0, 0): a shadow's edge on it.
double ringSpread(const Frame& f, const Camera& cam, float cx, float radius) {
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 24;
        const auto [x, y] = pixelOf(cam, {cx + radius * std::cos(a), 0, radius * std::sin(a)});
        const double l = f.luma(x, y, 2);
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    return hi - lo;
}

// A room style of the test's own in a temp file (plain boxes only: no models beside it), gone
// with the test.
class PlainStyle {
public:
    explicit PlainStyle(const std::string& name, const std::string& json = R"({"wallsAround": "none"})")
        : dir_(std::filesystem::temp_directory_path() / ("hr_gl_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "room_style.json") << json;
    }
    ~PlainStyle() { std::filesystem::remove_all(dir_); }
    PlainStyle(const PlainStyle&) = delete;
    PlainStyle& operator=(const PlainStyle&) = delete;
    /// Sets `room` up from it, quietly (it says it has no models).
    bool init(RoomRenderer& room) const {
        Log::setSink([](LogLevel, std::string_view) {});
        const bool ok = room.init(dir_ / "room_style.json");
        Log::setSink({});
        return ok;
    }

private:
    std::filesystem::path dir_;
};

} // namespace

TEST(ProductPicture, EachModelIsDrawnOnceIntoItsOwnPictureWithDetail) {
    HR_NEED_GL();
    RoomRenderer room;
    ASSERT_TRUE(room.init(kStyle));
    ASSERT_FALSE(room.models().empty());
    const char* products[] = {"Entry GPU", "Flagship GPU", "Pro Server Rack", "Octa Core CPU", "16GB RAM", "Gold 850W Supply"};
    std::set<std::vector<uint8_t>> seen;
    for (const char* name : products) {
        SCOPED_TRACE(name);
        auto pic = room.picture(name);
        ASSERT_NE(pic, nullptr);
        ASSERT_EQ(pic->width, 128);
        ASSERT_EQ(pic->rgba.size(), 128u * 128u * 4u);
        std::set<uint32_t> colours;
        int covered = 0;
        for (std::size_t i = 0; i < pic->rgba.size(); i += 4) {
            if (pic->rgba[i + 3] < 250) continue;
            ++covered;
            colours.insert(static_cast<uint32_t>(pic->rgba[i] >> 3) << 10 | static_cast<uint32_t>(pic->rgba[i + 1] >> 3) << 5 |
                           static_cast<uint32_t>(pic->rgba[i + 2] >> 3));
        }
        // The model fills a good part of its square, on a clear background, in many shades.
        EXPECT_GT(covered, 128 * 128 / 8);
        EXPECT_LT(covered, 128 * 128);
        EXPECT_GT(colours.size(), 16u) << "not one flat colour";
        seen.insert(pic->rgba);
        EXPECT_EQ(room.picture(name), pic) << "drawn once, then kept";
    }
    EXPECT_EQ(seen.size(), std::size(products)) << "every model has its own picture";
    EXPECT_EQ(room.picture("No Such Product"), nullptr);
    EXPECT_NE(room.pictureFor("Flagship GPU #3"), nullptr) << "an object's name finds its model";
}

TEST(RoomShadow, TheFloorBesideARackDarkensInItsShadowWithShadowsOnAndNotAtLow) {
    HR_NEED_GL();
    // Plain boxes (no models beside this sheet): only the light differs across the floor.
    const PlainStyle style("shadow");
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(style.init(room));
    box("Ground", {0, -1, 0}, {8, 1, 8});
    box("Rack", {0, 0, 0}, {0.5f, 1.2f, 0.5f});
    Camera& cam = *eye({0, 6, 0}, 90, 50)->getComponent<Camera>();
    // The floor on a ring around the rack, just outside its foot.
    auto spread = [&](RoomRenderer::Quality q) {
        room.setQuality(q);
        return ringSpread(drawn(room, engine, 0), cam, 0, 0.55f);
    };
    const double low = spread(RoomRenderer::Quality::Low);
    const double medium = spread(RoomRenderer::Quality::Medium);
    const double high = spread(RoomRenderer::Quality::High);
    EXPECT_LT(low, 12) << "no shadow at Low: the ring is lit alike";
    EXPECT_GT(medium, low + 30) << "Medium casts the rack's shadow";
    EXPECT_GT(high, low + 30) << "High casts the rack's shadow";
}

TEST(RoomShadow, TheKeptSunMapFollowsACasterThatMovedAndLeavesOutOneStillMoving) {
    HR_NEED_GL();
    const PlainStyle style("shadow_moves");
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(style.init(room));
    room.setQuality(RoomRenderer::Quality::Medium);
    box("Ground", {0, -1, 0}, {8, 1, 8});
    Handle<GameObject> rack = box("Rack", {-1, 0, 0}, {0.5f, 1.2f, 0.5f});
    Camera& cam = *eye({0, 6, 0}, 90, 50)->getComponent<Camera>();
    // Darkest minus lightest floor on a ring around a spot.
    auto spread = [&](const Frame& f, float cx) { return ringSpread(f, cam, cx, 0.55f); };
    auto frame = [&] { return drawn(room, engine); };
    Frame f = frame();
    EXPECT_GT(spread(f, -1), 30) << "the rack's shadow where it stands";
    EXPECT_LT(spread(f, 1), 12);
    rack->transform().setPosition({1, 0, 0});
    f = frame();
    EXPECT_LT(spread(f, -1), 12) << "the map is drawn again: no shadow left where the rack stood";
    EXPECT_LT(spread(f, 1), 12) << "a box that just moved casts none";
    for (int i = 0; i < 40; ++i) f = frame();
    EXPECT_GT(spread(f, 1), 30) << "standing still again, it casts where it stands now";
    EXPECT_LT(spread(f, -1), 12);
}

TEST(RoomShadow, CastersComingToRestFramesApartAreDrawnIntoTheMapTogether) {
    HR_NEED_GL();
    const PlainStyle style("shadow_settle");
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(style.init(room));
    room.setQuality(RoomRenderer::Quality::Medium);
    box("Ground", {0, -1, 0}, {8, 1, 8});
    std::vector<Handle<GameObject>> racks;
    for (int i = 0; i < 4; ++i) racks.push_back(box("Rack", {-1.5f + static_cast<float>(i), 0, 0}, {0.4f, 1.2f, 0.4f}));
    Camera& cam = *eye({0, 6, 0}, 90, 50)->getComponent<Camera>();
    auto spread = [&](const Frame& f, float cx) { return ringSpread(f, cam, cx, 0.5f); };
    auto frame = [&] { return drawn(room, engine); };
    Frame f = frame();
    ASSERT_GT(spread(f, 1.5f), 30) << "each rack casts where it stands";
    const int first = room.shadowDraws();
    // A loaded room settling: its parts nudged a few millimetres a frame apart, coming to rest a
    // frame apart half a second later. Once a part left and once it came back, each, would be eight maps.
    for (std::size_t i = 0; i < racks.size(); ++i) {
        racks[i]->transform().setPosition(racks[i]->transform().position() + Vec3{0.005f, 0, 0});
        f = frame();
    }
    for (int i = 0; i < 50; ++i) f = frame();
    const int settling = room.shadowDraws() - first;
    EXPECT_GE(settling, 1) << "the map takes in the parts at rest";
    EXPECT_LE(settling, 2) << "drawn together, not once a part";
    EXPECT_GT(spread(f, 1.5f + 0.005f), 30) << "the last part to rest casts where it stands";
    for (int i = 0; i < 10; ++i) f = frame();
    EXPECT_EQ(room.shadowDraws() - first, settling) << "all at rest: the map is kept";
}

TEST(RoomEdges, HighSmoothsTheEdgesOfABoxAndLeavesTheFacesAlone) {
    HR_NEED_GL();
    const PlainStyle style("edges", R"({"wallsAround": "none", "colors": [{"match": "Bar", "color": [0.08, 0.08, 0.1]}]})");
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(style.init(room));
    box("Ground", {0, -1, 0}, {8, 1, 8});
    // A dark flat bar turned across the view: its long edges step from pixel row to pixel row.
    Handle<GameObject> bar = box("Bar", {0, 0, 0}, {2.4f, 0.02f, 0.3f});
    bar->transform().setEulerAngles({0, 17, 0});
    Camera& cam = *eye({0, 4, 0}, 90, 50)->getComponent<Camera>();
    auto frame = [&](RoomRenderer::Quality q) {
        room.setQuality(q);
        return drawn(room, engine, 0);
    };
    const Frame medium = frame(RoomRenderer::Quality::Medium);
    const Frame high = frame(RoomRenderer::Quality::High);
    const auto [cx, cy] = pixelOf(cam, {0, 0.02f, 0});
    const auto [fx, fy] = pixelOf(cam, {-1.2f, 0, 1.2f});
    EXPECT_NEAR(high.luma(cx, cy, 3), medium.luma(cx, cy, 3), 2) << "the bar's face as it was";
    EXPECT_NEAR(high.luma(fx, fy, 3), medium.luma(fx, fy, 3), 2) << "the open floor as it was";
    const auto [ax, ay] = pixelOf(cam, {-1.3f, 0, -0.6f});
    const auto [bx, by] = pixelOf(cam, {1.3f, 0, 0.6f});
    EXPECT_GT(high.differing(medium, std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)), 150)
        << "its edges blended into the floor";
}

TEST(RigFans, AGpusFansTurnWhileItsRigsFanTurnsAndStandStillOtherwise) {
    HR_NEED_GL();
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(room.init(kStyle));
    room.setQuality(RoomRenderer::Quality::Low);
    Handle<GameObject> rig = box("Rig", {0, 0, 0}, {0.8f, 0.05f, 0.8f});
    Handle<GameObject> fan = GameObject::create("Fan", rig);
    fan->transform().setLocalPosition({0.3f, 0.2f, 0.38f});
    box("Entry GPU #1", {0, 0.05f, 0}, {0.35f, 0.12f, 0.15f}, rig);
    Camera& cam = *eye({0, 0.75f, 0}, 90, 40)->getComponent<Camera>();
    cam.setPixelSize(kWidth, kHeight);
    const auto [ax, ay] = pixelOf(cam, {-0.15f, 0.17f, -0.06f});
    const auto [bx, by] = pixelOf(cam, {0.15f, 0.17f, 0.06f});
    const int x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    ASSERT_GT((x1 - x0) * (y1 - y0), 2000) << "the GPU fills part of the view";

    auto frame = [&] { return drawn(room, engine); };
    const Frame still = frame();
    fan->transform().setLocalEulerAngles({0, 0, 40}); // the rig mines: its fan turns
    const Frame turning = frame();
    const Frame stopped = frame(); // and stops
    EXPECT_GT(turning.differing(still, x0, y0, x1, y1), 150) << "the GPU's fan region changes while the rig runs";
    EXPECT_EQ(stopped.differing(turning, x0, y0, x1, y1), 0) << "and holds still when its rig's fan does";
}

TEST(RoomDetail, LowLeavesOutWhatIsSmallOnTheScreenHoweverTheViewIsTilted) {
    HR_NEED_GL();
    const PlainStyle style("detail");
    Engine engine;
    RoomRenderer room;
    ASSERT_TRUE(style.init(room));
    room.setQuality(RoomRenderer::Quality::Low);
    // A cube a metre ahead: 2 cm is about eight pixels wide here, 7 mm under three (its corners
    // about five apart), 3 mm about one.
    struct Case {
        float pitch;
        float size;
        bool shown;
    };
    for (const Case& c : {Case{0, 0.02f, true}, Case{60, 0.02f, true}, Case{90, 0.02f, true}, Case{0, 0.007f, true},
                          Case{60, 0.007f, true}, Case{0, 0.003f, false}, Case{60, 0.003f, false}, Case{90, 0.003f, false}}) {
        SCOPED_TRACE(testing::Message() << "looking down " << c.pitch << " degrees, a cube of " << c.size << " m");
        Handle<GameObject> view = eye({0, 2, 0}, c.pitch, 50);
        Camera& cam = *view->getComponent<Camera>();
        cam.setPixelSize(kWidth, kHeight);
        const Vec3 at = view->transform().position() + view->transform().forward() * 1.0f;
        const Frame empty = drawn(room, engine, 0);
        Handle<GameObject> cube = box("Cube", at - Vec3{0, c.size / 2, 0}, {c.size, c.size, c.size});
        const Frame with = drawn(room, engine, 0);
        const auto [x, y] = pixelOf(cam, at);
        EXPECT_EQ(with.differing(empty, x - 8, y - 8, x + 8, y + 8) > 0, c.shown);
        GameObject::destroyImmediate(cube);
        GameObject::destroyImmediate(view);
    }
}

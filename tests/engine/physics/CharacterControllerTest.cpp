#include "engine/physics/CharacterController.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::makeBox;

namespace {

constexpr int kPlayerLayer = 9;

// A floor 10 x 10 with its top at y = 0, a wall across +Z at z = 2, a step 0.2 high at x = 2
// and a body at the origin that ignores its own layer.
struct Room {
    Engine engine;
    Handle<GameObject> body;
    CharacterController* cc = nullptr;
    Room() {
        makeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
        makeBox("Wall", {0, 1.5f, 2.5f}, {10, 3, 1});
        makeBox("Step", {2.5f, 0.1f, -2}, {1, 0.2f, 1});
        body = GameObject::create("Body");
        body->setLayer(kPlayerLayer);
        body->addComponent<BoxCollider>(Vec3{0.5f, 1.8f, 0.5f}, Vec3{0, 0.9f, 0});
        cc = &body->addComponent<CharacterController>();
        cc->layerMask = ~(1u << kPlayerLayer);
    }
    Vec3 at() const { return body->transform().position(); }
};

} // namespace

TEST(CharacterController, WallsStopTheBodyAndItSlidesAlongThem) {
    Room room;
    // Straight at the wall: stops a radius short of its face (z = 2).
    room.cc->move({0, 0, 5});
    EXPECT_NEAR(room.at().z, 2 - room.cc->radius, 0.05f);
    EXPECT_TRUE(room.cc->isGrounded());
    // At an angle: the blocked axis stays, the free one moves.
    const float z = room.at().z;
    room.cc->move({1.5f, 0, 1});
    EXPECT_NEAR(room.at().x, 1.5f, 1e-4f);
    EXPECT_NEAR(room.at().z, z, 0.01f);
    // Backwards is free.
    room.cc->move({0, 0, -1});
    EXPECT_NEAR(room.at().z, z - 1, 1e-4f);
}

TEST(CharacterController, StepsUpLowLedgesFallsToTheFloorAndKeepsInsideBounds) {
    Room room;
    room.body->transform().setPosition({0, 0, -2});
    room.cc->move({2.5f, 0, 0}); // onto the step
    EXPECT_NEAR(room.at().y, 0.2f, 0.01f);
    room.cc->move({2, 0, 0}); // off it again, well inside the floor's edge: the feet come down
    EXPECT_NEAR(room.at().y, 0.0f, 0.01f);

    room.cc->boundsMin = Vec3{-3, 0, -3};
    room.cc->boundsMax = Vec3{3, 0, 3};
    room.cc->move({-20, 0, -20});
    EXPECT_NEAR(room.at().x, -3 + room.cc->radius, 1e-4f);
    EXPECT_NEAR(room.at().z, -3 + room.cc->radius, 1e-4f);
}

TEST(CharacterController, TurnChangesYawOnly) {
    Room room;
    room.cc->turn(90);
    const Vec3 f = room.body->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-4f);
    EXPECT_NEAR(f.y, 0, 1e-4f);
    EXPECT_NEAR(room.at().x, 0, 1e-6f);
}

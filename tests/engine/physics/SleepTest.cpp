// Resting bodies sleep until something near them changes: a collider under them goes or moves,
// or code moves them (or what they hang under). Elsewhere in the room they sleep on.
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using engine::testing::makeBox;

namespace {

// Two crates resting far apart, each on its own pad on a wide floor.
class PhysicsSleep : public ::testing::Test {
public:
    Engine engine;
    Handle<GameObject> floor = makeBox("Floor", {0, -1, 0}, {40, 1, 40});
    Handle<GameObject> padA = makeBox("PadA", {-10, 0, 0}, {2, 1, 2});
    Handle<GameObject> padB = makeBox("PadB", {10, 0, 0}, {2, 1, 2});
    Handle<GameObject> crateA = crate("CrateA", {-10, 1.0f, 0});
    Handle<GameObject> crateB = crate("CrateB", {10, 1.0f, 0});

    static Handle<GameObject> crate(const char* name, Vec3 at) {
        Handle<GameObject> c = makeBox(name, at);
        c->addComponent<Rigidbody>();
        return c;
    }
    static bool sleeping(const Handle<GameObject>& c) { return c->getComponent<Rigidbody>()->isSleeping(); }
    void settle() {
        engine.runFor(4.0);
        ASSERT_TRUE(sleeping(crateA));
        ASSERT_TRUE(sleeping(crateB));
    }
};

TEST_F(PhysicsSleep, OnlyBodiesNearAChangeWake) {
    struct Case {
        const char* what;
        std::function<void(PhysicsSleep&)> change;
    };
    const Case cases[] = {
        {"pad destroyed", [](PhysicsSleep& t) { GameObject::destroy(t.padA); }},
        {"pad disabled", [](PhysicsSleep& t) { t.padA->getComponent<BoxCollider>()->setEnabled(false); }},
        {"pad moved away",
         [](PhysicsSleep& t) {
             t.padA->transform().setPosition({-10, 0, 5});
         }},
        {"pad shrunk",
         [](PhysicsSleep& t) {
             t.padA->transform().setLocalScale({0.1f, 0.1f, 0.1f});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PhysicsSleep& t = *this;
        t.settle();
        float y = t.crateA->transform().position().y;
        k.change(t);
        t.engine.runFor(0.5);
        EXPECT_LT(t.crateA->transform().position().y, y - 0.2f);
        EXPECT_TRUE(sleeping(t.crateB));
        // Put the scene back for the next case.
        if (!t.padA) t.padA = makeBox("PadA", {-10, 0, 0}, {2, 1, 2});
        t.padA->getComponent<BoxCollider>()->setEnabled(true);
        t.padA->transform().setLocalScale({1, 1, 1});
        t.padA->transform().setPosition({-10, 0, 0});
        t.crateA->transform().setPosition({-10, 1.0f, 0});
        t.crateA->transform().setRotation(Quat::identity());
        t.crateA->getComponent<Rigidbody>()->setVelocity({});
        t.crateA->getComponent<Rigidbody>()->setAngularVelocity({});
    }
}

TEST_F(PhysicsSleep, MovingASleepingBodyOrItsParentFromCodeIsTakenOver) {
    Handle<GameObject> holder = GameObject::create("Holder");
    crateB->setParent(holder);
    settle();

    crateA->transform().setPosition({-10, 6, 0});
    engine.runFor(0.2);
    EXPECT_LT(crateA->transform().position().y, 6.0f);
    EXPECT_GT(crateA->transform().position().y, 2.0f);

    // Moving the parent moves the sleeping child's world pose: the body must follow, and fall.
    holder->transform().setPosition({0, 5, 0});
    engine.runFor(0.2);
    EXPECT_LT(crateB->transform().position().y, 6.0f);
    EXPECT_GT(crateB->transform().position().y, 2.0f);
    ASSERT_TRUE(Physics::raycast({10, 20, 0}, {0, -1, 0}, 30));
    EXPECT_EQ(Physics::raycast({10, 20, 0}, {0, -1, 0}, 30)->gameObject, crateB);
}

// A kinematic body that stands still costs the resting room nothing; moved from code it is
// seen by rays at once and pushes the sleeping crate in its way.
TEST_F(PhysicsSleep, AKinematicBodyMovedFromCodePushesWhatSleeps) {
    Handle<GameObject> paddle = makeBox("Paddle", {-12, 1.0f, 0}, {0.5f, 1, 1});
    paddle->addComponent<Rigidbody>().setIsKinematic(true);
    settle();
    engine.runFor(1.0);
    EXPECT_TRUE(sleeping(crateA)) << "a still kinematic body wakes nothing";

    paddle->transform().setPosition({-11.5f, 1.0f, 0});
    auto hit = Physics::raycast({-11.5f, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, paddle) << "seen where it was moved, before any step";
    for (int i = 0; i < 60; ++i) {
        paddle->transform().setPosition(paddle->transform().position() + Vec3{0.02f, 0, 0});
        engine.step(1.0 / 60);
    }
    EXPECT_GT(crateA->transform().position().x, -9.9f) << "pushed along";
    EXPECT_TRUE(sleeping(crateB));
}

} // namespace

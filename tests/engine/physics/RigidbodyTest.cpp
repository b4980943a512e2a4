/*
 * Runs a floor and a crate through simulated time and checks where the crate ends up, how fast it
 * moves and what the physics world still holds. The fixture gives the crate a collider but no
 * body, so each test calls addBody first and then alternates between changing the body or
 * transform and stepping the engine. Results are read back from the transform, the body's
 * velocity, raycasts and the world's counters. Sections of a test build on each other: mass,
 * position and kinematic state carry over from one to the next.
 */
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::makeBox;

namespace {

// A 10×1×10 floor whose top is at y = 0.5 and a unit crate dropped from y = 5.
class PhysicsBody : public ::testing::Test {
protected:
    // Must stay the first member: the floor and crate initialisers below create objects in it, and
    // reverse destruction lets it outlive their handles.
    Engine engine;
    Handle<GameObject> floor = makeBox("Floor", {0, 0, 0}, {10, 1, 10});
    Handle<GameObject> crate = makeBox("Crate", {0, 5, 0});

    Rigidbody& addBody() { return crate->addComponent<Rigidbody>(); }
    Vec3 cratePosition() const { return crate->transform().position(); }
    PhysicsWorld& world() { return engine.service<PhysicsWorld>(); }
};

TEST_F(PhysicsBody, FallsOntoStaticBoxAndRests) {
    Rigidbody& body = addBody();
    engine.runFor(0.5);
    // With gravity near 9.8, half a second of free fall covers about 1.2, so the crate is near y =
    // 3.8 and still well above the floor.
    EXPECT_LT(cratePosition().y, 4.0f);
    EXPECT_LT(body.velocity().y, -1.0f);

    engine.runFor(3.0);
    // The floor's top at 0.5 plus half of the unit crate puts the resting centre at 1.0.
    EXPECT_NEAR(cratePosition().y, 1.0f, 0.05f);
    EXPECT_NEAR(cratePosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(cratePosition().z, 0.0f, 1e-3f);
    EXPECT_LT(body.velocity().length(), 0.05f);
    EXPECT_LT(Quat::angle(crate->transform().rotation(), Quat::identity()), 1.0f);
}

TEST_F(PhysicsBody, KinematicSwitchHoldsItAndFollowsTheTransform) {
    Rigidbody& body = addBody();
    engine.runFor(0.3);
    body.setIsKinematic(true);
    // Read after the switch, so the check compares against wherever the fall had got to, not a
    // computed height.
    float heldAt = cratePosition().y;
    engine.runFor(1.0);
    EXPECT_FLOAT_EQ(cratePosition().y, heldAt);
    EXPECT_EQ(body.velocity(), Vec3::zero());

    // Forces do nothing while kinematic; the transform moves it.
    body.addImpulse({100, 0, 0});
    crate->transform().setPosition({3, 6, 0});
    engine.runFor(0.2);
    EXPECT_EQ(cratePosition(), (Vec3{3, 6, 0}));
    // The ray checks the collision shape, not just the transform: the crate's centre at 6 plus its
    // half height gives a top face at 6.5.
    auto hit = Physics::raycast({3, 20, 0}, {0, -1, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject, crate);
    EXPECT_NEAR(hit->point.y, 6.5f, 1e-3f);

    body.setIsKinematic(false);
    engine.runFor(3.0);
    EXPECT_NEAR(cratePosition().y, 1.0f, 0.05f);
    // Still x = 3, so the impulse given while kinematic was dropped, not saved up for the return
    // to dynamic.
    EXPECT_NEAR(cratePosition().x, 3.0f, 1e-3f);
}

TEST_F(PhysicsBody, ImpulseAndForceModesChangeVelocity) {
    struct Case {
        ForceMode mode;
        float mass;
        float expectedVx; // right after one push of 4 along +x
    };
    // Impulse divides by mass, 4 / 2 = 2, while VelocityChange ignores mass and gives the full 4.
    const Case cases[] = {
        {ForceMode::Impulse, 2.0f, 2.0f},
        {ForceMode::VelocityChange, 2.0f, 4.0f},
    };
    Rigidbody& body = addBody();
    body.setUseGravity(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        body.setMass(c.mass);
        // Starts each case from rest; otherwise the second would read 2 + 4 = 6.
        body.setVelocity({0, 0, 0});
        body.addForce({4, 0, 0}, c.mode);
        // Read with no step in between: both modes change the velocity at once, unlike Force
        // below.
        EXPECT_NEAR(body.velocity().x, c.expectedVx, 1e-4f);
    }
    // A force acts over the next step only: 10 N on 2 kg for 0.02 s adds 0.1 m/s.
    body.setVelocity({0, 0, 0});
    // The mass is still 2 here, left by the last case.
    body.addForce({10, 0, 0}, ForceMode::Force);
    engine.step(0.02);
    EXPECT_NEAR(body.velocity().x, 0.1f, 1e-3f);
    // A force that lasted beyond its step would bring the speed to 0.2 here.
    engine.step(0.02);
    EXPECT_NEAR(body.velocity().x, 0.1f, 1e-3f);
}

TEST_F(PhysicsBody, ImpulsePushesRestingCrateAlongTheFloor) {
    Rigidbody& body = addBody();
    engine.runFor(3.0);
    ASSERT_NEAR(cratePosition().y, 1.0f, 0.05f);
    body.addImpulse({6, 0, 0});
    engine.runFor(1.0);
    EXPECT_GT(cratePosition().x, 1.0f);
    EXPECT_NEAR(cratePosition().y, 1.0f, 0.1f);
}

// The hand of the player: picked objects ride a carrier as kinematic bodies with their collider
// off, and fly off with an impulse when dropped.
TEST_F(PhysicsBody, PickCarryAndDrop) {
    Rigidbody& body = addBody();
    engine.runFor(3.0);
    Handle<GameObject> carrier = GameObject::create("Carrier");
    carrier->transform().setPosition({0, 3, 0});

    crate->setParent(carrier);
    body.setIsKinematic(true);
    crate->getComponent<BoxCollider>()->setEnabled(false);
    // Overrides the offset left by parenting: with the carrier at (0, 3, 0) the crate's world
    // position is (0, 3, 1).
    crate->transform().setLocalPosition({0, 0, 1});
    // The ray runs straight down through the crate's position and must go on to something else,
    // since value() throws when nothing is hit.
    EXPECT_FALSE(Physics::raycast({0, 20, 1}, {0, -1, 0}, 100).value().gameObject == crate);

    carrier->transform().setPosition({2, 3, 0});
    engine.runFor(0.5);
    EXPECT_TRUE(approximately(cratePosition(), {2, 3, 1}, 1e-4f));

    crate->setParent({});
    crate->getComponent<BoxCollider>()->setEnabled(true);
    // Has to come before the impulse, which a kinematic body ignores.
    body.setIsKinematic(false);
    body.addImpulse(crate->transform().forward() * 2.0f);
    engine.runFor(0.2);
    // The crate starts at z = 1, so passing 1.2 in 0.2 s takes a mean speed above 1.
    EXPECT_GT(cratePosition().z, 1.2f);
    EXPECT_LT(cratePosition().y, 3.0f);
    engine.runFor(3.0);
    EXPECT_NEAR(cratePosition().y, 1.0f, 0.05f);
}

TEST_F(PhysicsBody, DestroyingPartsLeavesTheWorldClean) {
    Rigidbody& body = addBody();
    engine.runFor(0.3);
    EXPECT_EQ(world().bodyCount(), 1u);
    // Two objects, the floor and the crate: a body and its collider count as one.
    EXPECT_EQ(world().bulletObjectCount(), 2);

    // Without its body the crate is a static box again, right where it was.
    float y = cratePosition().y;
    // Removes only the component. The crate's collider stays in the world, so the object count
    // below is still 2, and `body` must not be used after this.
    GameObject::destroyImmediate(body);
    engine.runFor(0.5);
    EXPECT_EQ(world().bodyCount(), 0u);
    EXPECT_EQ(world().bulletObjectCount(), 2);
    EXPECT_FLOAT_EQ(cratePosition().y, y);

    // Destroying the floor under a sleeping crate wakes it.
    crate->addComponent<Rigidbody>();
    engine.runFor(4.0);
    ASSERT_NEAR(cratePosition().y, 1.0f, 0.05f);
    GameObject::destroy(floor);
    engine.runFor(0.5);
    EXPECT_FALSE(floor);
    // Below the old floor top, which the crate's centre can only reach once the floor no longer
    // holds it.
    EXPECT_LT(cratePosition().y, 0.5f);

    GameObject::destroy(crate);
    // destroy() is deferred, so frames have to pass before the counters drop.
    engine.stepFrames(2);
    EXPECT_EQ(world().colliderCount(), 0u);
    EXPECT_EQ(world().bulletObjectCount(), 0);
}

} // namespace

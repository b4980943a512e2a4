#include "engine/physics/BodyPool.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace engine;
using engine::testing::makeBox;

namespace {

std::uintptr_t address(const btRigidBody& b) { return reinterpret_cast<std::uintptr_t>(&b); }

TEST(BodyPool, BodiesMadeInTurnLieInTurnAndFreedSlotsComeBackFirst) {
    BodyPool pool;
    const std::size_t n = BodyPool::kSlabSlots + 10; // into a second slab
    std::vector<BodyPool::BodyPtr> bodies;
    for (std::size_t i = 0; i < n; ++i) bodies.push_back(pool.make(2.0f));
    EXPECT_EQ(pool.liveCount(), n);
    EXPECT_EQ(pool.capacity(), 2 * BodyPool::kSlabSlots);

    // One stride between neighbours within a slab, each 16-aligned (Bullet's vectors need it).
    const std::uintptr_t stride = address(*bodies[1]) - address(*bodies[0]);
    EXPECT_GE(stride, sizeof(btRigidBody) + sizeof(btCompoundShape));
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(address(*bodies[i]) % 16, 0u) << i;
        if (i > 0 && i % BodyPool::kSlabSlots != 0) {
            EXPECT_EQ(address(*bodies[i]) - address(*bodies[i - 1]), stride) << i;
        }
    }

    // Each body has its own shape, which is the body's collision shape and takes children.
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    for (std::size_t i : {std::size_t{0}, std::size_t{7}, n - 1}) {
        btCompoundShape& shape = BodyPool::compoundOf(*bodies[i]);
        EXPECT_EQ(bodies[i]->getCollisionShape(), &shape);
        EXPECT_FLOAT_EQ(bodies[i]->getMass(), 2.0f);
        shape.addChildShape(btTransform::getIdentity(), &box);
        EXPECT_EQ(shape.getNumChildShapes(), 1);
    }
    EXPECT_EQ(BodyPool::compoundOf(*bodies[1]).getNumChildShapes(), 0);

    // Released slots are reused, the latest first, before the pool grows.
    const std::uintptr_t third = address(*bodies[3]), fifth = address(*bodies[5]);
    bodies[3].reset();
    bodies[5].reset();
    EXPECT_EQ(pool.liveCount(), n - 2);
    BodyPool::BodyPtr again = pool.make(1.0f);
    BodyPool::BodyPtr next = pool.make(1.0f);
    EXPECT_EQ(address(*again), fifth);
    EXPECT_EQ(address(*next), third);
    EXPECT_EQ(BodyPool::compoundOf(*again).getNumChildShapes(), 0); // a fresh shape in the old slot
    EXPECT_EQ(pool.capacity(), 2 * BodyPool::kSlabSlots);

    bodies.clear();
    again.reset();
    next.reset();
    EXPECT_EQ(pool.liveCount(), 0u);
}

// Crates come and go (destroyed, switched off and on) past a slab's worth; every body in the
// world afterwards falls and rests on the floor, whatever slot it got.
TEST(BodyPool, BodiesInReusedSlotsSimulateLikeNewOnes) {
    Engine engine;
    makeBox("Floor", {0, 0, 0}, {80, 1, 80});
    std::vector<Handle<GameObject>> crates;
    auto addCrate = [&](int i) {
        Handle<GameObject> c = makeBox("Crate", {float(i % 30) * 2.5f - 37.0f, 3.0f, float(i / 30) * 2.5f - 37.0f});
        c->addComponent<Rigidbody>();
        crates.push_back(c);
    };
    const int first = int(BodyPool::kSlabSlots) + 44;
    for (int i = 0; i < first; ++i) addCrate(i);
    engine.step(1.0 / 60);
    for (int i = 0; i < first; i += 2) GameObject::destroy(crates[static_cast<std::size_t>(i)]);
    for (int i = 1; i < first; i += 6) crates[static_cast<std::size_t>(i)]->getComponent<Rigidbody>()->setEnabled(false);
    engine.step(1.0 / 60);
    for (int i = first; i < first + first / 2; ++i) addCrate(i);
    for (int i = 1; i < first; i += 6) crates[static_cast<std::size_t>(i)]->getComponent<Rigidbody>()->setEnabled(true);
    engine.runFor(3.0);

    PhysicsWorld& world = engine.service<PhysicsWorld>();
    std::size_t alive = 0;
    for (const Handle<GameObject>& c : crates) {
        if (!c) continue;
        ++alive;
        Rigidbody* body = c->getComponent<Rigidbody>();
        ASSERT_TRUE(body && body->inWorld());
        EXPECT_NEAR(c->transform().position().y, 1.0f, 0.05f) << c->name();
        EXPECT_LT(body->velocity().length(), 0.05f);
    }
    EXPECT_EQ(world.bodyCount(), alive);
    EXPECT_EQ(alive, std::size_t(first / 2 + first / 2)); // the odd ones kept, and as many new
}

} // namespace

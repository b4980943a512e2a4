// Piles of parts come to rest and fall asleep, and a frame's physics has a bounded cost.
#include "engine/core/Random.h"
#include "tests/engine/physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using engine::testing::makeBox;

namespace {

// A part as the room has them: a flat box, 0.3 x 0.1 x 0.3.
const Vec3 kPart{0.3f, 0.1f, 0.3f};

struct Pile {
    Engine engine;
    Handle<GameObject> floor = makeBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
    std::vector<Handle<GameObject>> parts;

    void add(Vec3 at, Vec3 euler = {}) {
        Handle<GameObject> p = makeBox("Part", at, kPart);
        p->transform().setEulerAngles(euler);
        p->addComponent<Rigidbody>();
        parts.push_back(p);
    }
    int awake() const {
        int n = 0;
        for (const auto& p : parts) n += p->getComponent<Rigidbody>()->isSleeping() ? 0 : 1;
        return n;
    }
    // Simulated seconds until every part sleeps, or -1 past `limit`.
    double secondsToRest(double limit) {
        for (double t = 0; t < limit; t += 0.25) {
            engine.runFor(0.25);
            if (awake() == 0) return t + 0.25;
        }
        return -1;
    }
};

TEST(PhysicsPile, StacksAndHeapsOfPartsFallAsleep) {
    struct Case {
        const char* what;
        void (*build)(Pile&);
        double limit; // simulated seconds
    };
    const Case cases[] = {
        // Columns of 18 parts, each dropped a little onto the one below, as a full room is loaded.
        {"stacks",
         [](Pile& p) {
             for (int col = 0; col < 9; ++col)
                 for (int layer = 0; layer < 18; ++layer)
                     p.add({static_cast<float>(col % 3) * 0.68f, 0.05f + 0.15f * static_cast<float>(layer),
                            static_cast<float>(col / 3) * 0.68f});
         },
         15.0},
        // Parts thrown onto one spot at odd angles: a heap where they lean on each other.
        {"heap",
         [](Pile& p) {
             Random::seed(3);
             for (int i = 0; i < 80; ++i)
                 p.add({Random::range(-0.4f, 0.4f), 0.1f + 0.12f * static_cast<float>(i), Random::range(-0.4f, 0.4f)},
                       {Random::range(0.0f, 360.0f), Random::range(0.0f, 360.0f), Random::range(0.0f, 360.0f)});
         },
         10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pile pile;
        c.build(pile);
        const double rest = pile.secondsToRest(c.limit);
        EXPECT_GT(rest, 0) << pile.awake() << " of " << pile.parts.size() << " parts still awake after " << c.limit << " s";
        for (const auto& p : pile.parts) EXPECT_GT(p->transform().position().y, -0.01f) << "fell through the floor";
    }
}

// A long frame (the game hung, or a slow device) runs many fixed steps; the physics takes only
// so many of them and lets the rest go, rather than spend ever longer catching up.
TEST(PhysicsPile, AFrameStepsThePhysicsAtMostALimitedNumberOfTimes) {
    Engine engine;
    Handle<GameObject> ball = makeBox("Falling", {0, 100, 0});
    ball->addComponent<Rigidbody>();
    engine.step(0.01); // enters the world
    const float y0 = ball->transform().position().y;
    Rigidbody& body = *ball->getComponent<Rigidbody>();
    body.setVelocity({0, 0, 0});
    engine.step(8 * 0.02);
    const int steps = PhysicsWorld::kMaxStepsPerFrame;
    // Free fall over `steps` steps of 0.02 s, integrated step by step (semi-implicit Euler).
    float v = 0, y = y0;
    for (int i = 0; i < steps; ++i) {
        v -= 9.81f * 0.02f;
        y += v * 0.02f;
    }
    EXPECT_NEAR(ball->transform().position().y, y, 0.01f);
    // The next ordinary frame steps again.
    engine.step(0.02);
    EXPECT_LT(ball->transform().position().y, y - 0.001f);
}

// Hundreds of parts heaped together touch one another: one simulation island, in which some part
// is always a little on the move. Each part that has come to rest is held still on its own, so
// the heap still ends asleep; a hit or a push from code sets held parts moving again.
TEST(PhysicsPile, AHeapOfHundredsFallsAsleepAndStillAnswersHitsAndPushes) {
    Pile pile;
    // Columns of 18 as a full room loads them, close enough that they topple into each other.
    for (int col = 0; col < 30; ++col)
        for (int layer = 0; layer < 18; ++layer)
            pile.add({static_cast<float>(col % 6) * 0.68f, 0.05f + 0.15f * static_cast<float>(layer),
                      static_cast<float>(col / 6) * 0.68f});
    const double rest = pile.secondsToRest(30.0);
    ASSERT_GT(rest, 0) << pile.awake() << " of " << pile.parts.size() << " parts still awake after 30 s";
    for (const auto& p : pile.parts) EXPECT_GT(p->transform().position().y, -0.01f) << "fell through the floor";

    // A push from code moves a resting part.
    Handle<GameObject> pushed = pile.parts[200];
    const Vec3 before = pushed->transform().position();
    pushed->getComponent<Rigidbody>()->setVelocity({0, 3, 0});
    pile.engine.runFor(0.1);
    EXPECT_GT(pushed->transform().position().y, before.y + 0.05f);

    // A part thrown into the heap moves what it hits.
    pile.engine.runFor(5.0);
    std::vector<Vec3> poses;
    for (const auto& p : pile.parts) poses.push_back(p->transform().position());
    Handle<GameObject> thrown = makeBox("Thrown", {-3, 0.3f, 0}, kPart);
    thrown->addComponent<Rigidbody>(5.0f).setVelocity({12, 0, 0});
    pile.engine.runFor(1.0);
    int moved = 0;
    for (std::size_t i = 0; i < poses.size(); ++i)
        moved += (pile.parts[i]->transform().position() - poses[i]).length() > 0.02f ? 1 : 0;
    EXPECT_GE(moved, 3) << "the thrown part went through the heap";
    EXPECT_GT(pile.secondsToRest(30.0), 0) << pile.awake() << " parts still awake after the hit";
}

} // namespace

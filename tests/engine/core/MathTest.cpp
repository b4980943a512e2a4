#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;

namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST(CoreMath, EulerRoundTrip) {
    struct Case {
        Vec3 in;
        Vec3 out; // normalised to [0,360)
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 0, 0}, {30, 0, 0}},
        {{0, 45, 0}, {0, 45, 0}},
        {{0, 0, 60}, {0, 0, 60}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, -90, 0}, {330, 270, 0}},
        {{45, 135, 270}, {45, 135, 270}},
        {{0, 720.5f, 0}, {0, 0.5f, 0}},
        {{89, 10, 5}, {89, 10, 5}},
        // Past the pole: same rotation, other representation.
        {{100, 0, 0}, {80, 180, 180}},
        {{180, 0, 0}, {0, 180, 180}},
        // At the poles the Z turn folds into Y.
        {{90, 30, 0}, {90, 30, 0}},
        {{-90, 30, 0}, {270, 30, 0}},
        {{90, 0, 40}, {90, 320, 0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.in.x << "," << tc.in.y << "," << tc.in.z);
        Quat q = Quat::fromEuler(tc.in);
        expectNear(q.toEuler(), tc.out);
        EXPECT_LT(Quat::angle(q, Quat::fromEuler(q.toEuler())), 0.01f);
    }
}

TEST(CoreMath, EulerAppliesZThenXThenY) {
    Quat q = Quat::fromEuler({90, 90, 0});
    // X 90 turns forward to down; Y 90 then leaves down as down.
    expectNear(q * Vec3::forward(), {0, -1, 0});
    Quat composed = Quat::angleAxis(90, Vec3::up()) * Quat::angleAxis(90, Vec3::right()) * Quat::angleAxis(30, Vec3::forward());
    EXPECT_LT(Quat::angle(composed, Quat::fromEuler({90, 90, 30})), 0.01f);
}

// Saved rotations go through fromEuler: its bits must stay those of the axis turns composed,
// signs of zero included, or a save rewritten unchanged would differ from the one read.
TEST(CoreMath, EulerIsTheAxisTurnsComposedBitForBit) {
    const Vec3 cases[] = {{0, 0, 0},    {-0.0f, 0, -0.0f},          {10, 20, 30}, {-30, -90, 0},
                          {0, 0, 7.5f}, {359.9f, -720.25f, 0.001f}, {90, 90, 30}};
    for (Vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        Quat composed = Quat::angleAxis(e.y, Vec3::up()) * Quat::angleAxis(e.x, Vec3::right()) *
                        Quat::angleAxis(e.z, Vec3::forward());
        Quat q = Quat::fromEuler(e);
        EXPECT_EQ(std::memcmp(&q, &composed, sizeof q), 0)
            << q.x << " " << q.y << " " << q.z << " " << q.w << " vs " << composed.x << " " << composed.y << " " << composed.z
            << " " << composed.w;
    }
}

TEST(CoreMath, LeftHandedYUp) {
    // Positive Y turns forward to the right, positive X pitches forward down.
    expectNear(Quat::angleAxis(90, Vec3::up()) * Vec3::forward(), Vec3::right());
    expectNear(Quat::angleAxis(90, Vec3::right()) * Vec3::forward(), Vec3::down());
    expectNear(Vec3::up().cross(Vec3::forward()), Vec3::right());
    Quat look = Quat::lookRotation({1, 0, 1});
    expectNear(look.toEuler(), {0, 45, 0});
}

TEST(CoreMath, InverseSlerpAndLerp) {
    Quat q = Quat::fromEuler({10, 70, -20});
    expectNear(q.inverse() * (q * Vec3{1, 2, 3}), {1, 2, 3});
    Quat mid = Quat::slerp(Quat::identity(), Quat::fromEuler({0, 90, 0}), 0.5f);
    expectNear(mid.toEuler(), {0, 45, 0});
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, 2.0f), 4.0f); // clamped
    expectNear(lerp(Vec3{0, 0, 0}, Vec3{2, 4, 6}, 0.5f), {1, 2, 3});
}

/*
 * Runs a two-second value tween from 0 to 10 for each listed curve and compares samples at a
 * quarter, half and the end.
 */
#include "engine/tween/Ease.h"
#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

// Each curve sampled through a real tween on the manual clock, halfway and at the end.
TEST(TweenEase, ValueTweensFollowTheirCurve) {
    struct Case {
        Ease ease;
        float atQuarter, atHalf;
    };
    // Expected values are the curve times 10: InQuad at a quarter is 0.25 * 0.25 * 10 = 0.625.
    // OutBack passes 10 by halfway and must still finish on it.
    const std::vector<Case> cases = {
        {Ease::Linear, 2.5f, 5.0f},          {Ease::InQuad, 0.625f, 2.5f},
        {Ease::OutQuad, 4.375f, 7.5f},       {Ease::InOutQuad, 1.25f, 5.0f},
        {Ease::InCubic, 0.15625f, 1.25f},    {Ease::OutCubic, 5.78125f, 8.75f},
        {Ease::InOutCubic, 0.625f, 5.0f},    {Ease::OutBack, 8.1741f, 10.876975f},
        {Ease::InOutSine, 1.4644661f, 5.0f}, {Ease::OutBounce, 4.7265625f, 7.65625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        Engine engine;
        // Starts outside the tween's range, so a missing update shows.
        float value = -1;
        int done = 0;
        auto tween = Tween::value(0, 10, 2.0f, [&](float v) { value = v; }).setEase(c.ease).onComplete([&] { ++done; });
        engine.step(0.5);
        EXPECT_NEAR(value, c.atQuarter, 1e-3f);
        // Uneven frames reach 1.0 s, so the result must depend on elapsed time and not on frame
        // count.
        engine.step(0.2);
        engine.step(0.3);
        EXPECT_NEAR(value, c.atHalf, 1e-3f);
        EXPECT_TRUE(tween.isActive());
        engine.step(1.5);
        EXPECT_FLOAT_EQ(value, 10.0f);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(tween.isActive());
        EXPECT_FLOAT_EQ(evaluateEase(c.ease, 0), 0.0f);
    }
}

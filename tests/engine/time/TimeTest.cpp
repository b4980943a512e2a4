/*
 * Drives an Engine with known frame lengths and compares the Time readings with sums kept by the
 * test. With the default options a step moves a manual clock by its argument, multiplies that by
 * the time scale to get the game delta, and runs the fixed updates that the accumulated game time
 * allows. Time is reached through static calls, so an Engine must be alive for its readings to
 * move, and each test builds its own.
 */
#include "engine/time/Time.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine;

namespace {

// Records the delta read inside a fixed update, where it should be the fixed step and not the
// length of the frame that triggered it.
class FixedCounter : public Component {
public:
    int steps = 0;
    float seenDelta = 0;

protected:
    void fixedUpdate() override {
        ++steps;
        seenDelta = Time::deltaTime();
    }
};

} // namespace

TEST(TimeScale, GameTimeIsScaledRealTimeIsNot) {
    Engine engine;
    struct Frame {
        float scale;
        double real;
        float gameDelta;
    };
    // Each game delta is scale times real time, so the game total is 0.5 + 0.01 + 0 + 0.5 = 1.01
    // while the real total is 3.75.
    const Frame frames[] = {{1, 0.5, 0.5f}, {0.01f, 1.0, 0.01f}, {0, 2.0, 0}, {2, 0.25, 0.5f}};
    double realTotal = 0, gameTotal = 0;
    for (const Frame& f : frames) {
        Time::setTimeScale(f.scale);
        engine.step(f.real);
        realTotal += f.real;
        gameTotal += f.gameDelta;
        EXPECT_FLOAT_EQ(Time::deltaTime(), f.gameDelta);
        EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(f.real));
        EXPECT_NEAR(Time::time(), gameTotal, 1e-5);
        EXPECT_NEAR(Time::unscaledTime(), realTotal, 1e-5);
    }
    EXPECT_EQ(Time::frameCount(), 4u);
    EXPECT_NEAR(Time::realtimeSinceStartup(), realTotal, 1e-9);
    engine.manualClock()->advance(1.0); // read live, not sampled
    EXPECT_NEAR(Time::realtimeSinceStartup(), realTotal + 1.0, 1e-9);
    // The sampled value stays at 3.75 until the next step, although the live one already reads
    // 4.75.
    EXPECT_NEAR(Time::unscaledTime(), realTotal, 1e-5);
    // Negative scales clamp to zero, so game time can pause but not run backwards.
    Time::setTimeScale(-3);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(TimeScale, NonFiniteScaleIsRefusedAndGameTimeStaysFinite) {
    // A scale computed from a zero-length tween or a bad setting must not poison game time.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float scale : bad) {
        SCOPED_TRACE(scale);
        Engine engine;
        Time::setTimeScale(0.5f);
        // Capturing starts after the valid scale is set, so the warning can only come from the
        // refused one.
        LogCapture capture;
        Time::setTimeScale(scale);
        EXPECT_EQ(Time::timeScale(), 0.5f);
        EXPECT_TRUE(capture.contains(LogLevel::Warning, "time scale"));
        engine.step(1.0);
        EXPECT_TRUE(std::isfinite(Time::time()));
        EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    }
}

TEST(TimeFixedStep, CatchUpLoopRunsWholeStepsAndIsCapped) {
    struct Case {
        const char* name;
        float scale;
        std::vector<double> frames;
        std::vector<int> stepsPerFrame;
    };
    // With a fixed step of 0.02, two frames of 0.01 add up to one step, and 0.05 then gives two
    // with 0.01 left over. A 1.0 frame holds fifty steps but runs eight, and the single step after
    // it shows the rest was dropped.
    const Case cases[] = {
        {"one step per 0.02", 1, {0.02, 0.02}, {1, 1}},
        {"remainder carries", 1, {0.01, 0.01, 0.05}, {0, 1, 2}},
        {"capped at eight", 1, {1.0, 0.02}, {8, 1}},
        {"follows game time", 0.5f, {0.04, 0.04}, {1, 1}},
        {"paused", 0, {1.0}, {0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine engine;
        Time::setTimeScale(tc.scale);
        FixedCounter& counter = GameObject::create("Counter")->addComponent<FixedCounter>();
        for (std::size_t i = 0; i < tc.frames.size(); ++i) {
            int before = counter.steps;
            engine.step(tc.frames[i]);
            EXPECT_EQ(counter.steps - before, tc.stepsPerFrame[i]) << "frame " << i;
        }
        if (counter.steps > 0) {
            EXPECT_FLOAT_EQ(counter.seenDelta, Time::fixedDeltaTime());
        }
    }
}

TEST(TimeClock, ReadsZeroWithoutEngineAndManualClockMovesOnlyWhenTold) {
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_EQ(Time::frameCount(), 0u);
    ManualClock clock(5);
    // A negative advance is ignored, which keeps the clock from going back.
    clock.advance(-1);
    EXPECT_EQ(clock.now(), 5.0);
    clock.advance(0.25);
    EXPECT_EQ(clock.now(), 5.25);

    auto wall = std::make_shared<WallClock>();
    Engine::Options options;
    options.clock = wall;
    Engine engine(options);
    EXPECT_EQ(engine.manualClock(), nullptr);
    engine.step(123); // measured from the clock, not taken from the argument
    EXPECT_LT(Time::unscaledDeltaTime(), 100.0f);
    Time::setTargetFrameRate(60);
    EXPECT_EQ(Time::targetFrameRate(), 60);
}

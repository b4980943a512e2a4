/*
 * Runs delayed and repeating component calls on a simulated clock and checks how often, in what
 * order and when they fire. The engine comes first, then a Caller on a new object, then lambdas
 * that count or record; step and runFor advance the frames in which the calls come due.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {
class Caller : public Component {};
} // namespace

TEST(RoutineTimedCalls, InvokeAndRepeatOnTheirClock) {
    struct Case {
        const char* name;
        float scale;
        bool realTime;
        float delay, rate;
        bool repeating;
        int callsAfterThreeSeconds;
    };
    const Case cases[] = {
        {"once", 1, false, 1, 0, false, 1},
        {"repeating", 1, false, 0.5f, 1, true, 3}, // at 0.5, 1.5, 2.5
        {"repeating paused", 0.01f, false, 0.5f, 1, true, 0},
        {"repeating real time while paused", 0.01f, true, 0.5f, 1, true, 3},
        {"delay longer than the run", 1, false, 5, 1, true, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine engine;
        // At scale 0.01 the three-second run adds only 0.03 s of scaled time, short of the 0.5 s
        // delay, so the paused case expects no call while the real-time one still gets 3.
        Time::setTimeScale(tc.scale);
        Caller& c = GameObject::create("Caller")->addComponent<Caller>();
        int calls = 0;
        if (tc.repeating)
            c.invokeRepeating(
                "tick", tc.delay, tc.rate, [&] { ++calls; }, tc.realTime);
        else
            c.invoke(
                "tick", tc.delay, [&] { ++calls; }, tc.realTime);
        engine.runFor(3.0, 0.05);
        EXPECT_EQ(calls, tc.callsAfterThreeSeconds);
        // A one-shot call is forgotten once made; a repeating one stays registered even if its
        // first call lies beyond the run.
        EXPECT_EQ(c.isInvoking("tick"), tc.repeating);
    }
}

TEST(RoutineTimedCalls, CancelAndOwnerDestroyStopCalls) {
    Engine engine;
    Handle<GameObject> obj = GameObject::create("Caller");
    Caller& c = obj->addComponent<Caller>();
    std::vector<std::string> calls;
    c.invokeRepeating("a", 0, 0.1f, [&] { calls.push_back("a"); });
    c.invokeRepeating("b", 0, 0.1f, [&] {
        calls.push_back("b");
        c.cancelInvoke("b"); // cancelling itself from inside the call
    });
    engine.step(0.1);
    engine.step(0.1);
    // Both are due in the first step and run in the order they were registered; b is gone by the
    // second.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_FALSE(c.isInvoking("b"));
    EXPECT_TRUE(c.isInvoking("a"));

    GameObject::destroyImmediate(obj);
    // The component went with its object, so c must not be used from here on; the vector alone is
    // checked.
    engine.step(0.1);
    EXPECT_EQ(calls.size(), 3u);
}

// A frame time that does not divide the rate: each call comes in the first frame at or after its
// slot on the original schedule, never one frame later each time.
TEST(RoutineTimedCalls, RepeatingCallsKeepTheirScheduleWithoutDrift) {
    Engine engine;
    Caller& c = GameObject::create("Caller")->addComponent<Caller>();
    std::vector<double> times;
    c.invokeRepeating("tick", 0, 0.25f, [&] { times.push_back(Time::time()); });
    const double frame = 0.1;
    engine.runFor(10.0, frame);
    ASSERT_GE(times.size(), 40u);
    // Counting each wait from the previous call would give 0, 0.3, 0.6, 0.9; the last misses the
    // window of slot 0.75, which closes at 0.85. The 1e-6 absorbs rounding in the summed frame
    // times.
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double slot = 0.25 * static_cast<double>(k);
        EXPECT_GE(times[k], slot - 1e-6) << "call " << k;
        EXPECT_LT(times[k], slot + frame + 1e-6) << "call " << k << " drifted";
    }
}

#include "engine/desktop/FramePacer.h"

#include <gtest/gtest.h>

using engine::FramePacer;

namespace {

// Feeds `count` frames of `seconds` each; the wait after the last.
double after(FramePacer& p, double seconds, int count) {
    double wait = 0;
    for (int i = 0; i < count; ++i) wait = p.waitAfter(seconds);
    return wait;
}

} // namespace

TEST(FramePacer, WaitsOutTheDisplaysPeriodOnlyWhenTheSwapDoesNot) {
    struct Case {
        const char* name;
        double hz;
        bool vsync;
        double frame; // seconds a frame takes, the swap included
        int frames;
        double wait; // the wait after the last frame
    };
    const Case cases[] = {
        {"no swap interval: a quick frame waits out the period", 60, false, 0.004, 5, 1.0 / 60 - 0.004},
        {"no swap interval: a slow frame does not wait", 60, false, 0.030, 5, 0},
        {"a swap that waits for the display: nothing more", 60, true, 1.0 / 60, 200, 0},
        {"a swap that returns at once, seen for a while: paced", 60, true, 0.001, 200, 1.0 / 60 - 0.001},
        {"a swap that returns at once, only just started: not judged yet", 60, true, 0.001, 5, 0},
        {"an unknown refresh rate counts as 60 Hz", 0, false, 0.002, 1, 1.0 / 60 - 0.002},
        {"a 144 Hz display", 144, false, 0.002, 1, 1.0 / 144 - 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(c.hz, c.vsync);
        EXPECT_NEAR(after(pacer, c.frame, c.frames), c.wait, 1e-9);
    }
}

TEST(FramePacer, OneQuickFrameAmongPacedOnesDoesNotSwitchThePacingOn) {
    FramePacer pacer(60, true);
    after(pacer, 1.0 / 60, 100);
    EXPECT_EQ(pacer.waitAfter(0.001), 0);
    EXPECT_TRUE(pacer.swapPaces());
    // A driver that stops waiting (the window moved to a display without vsync) is found out.
    after(pacer, 0.001, 100);
    EXPECT_FALSE(pacer.swapPaces());
}

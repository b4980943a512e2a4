#include "engine/desktop/FramePacer.h"

#include <algorithm>

namespace engine {

namespace {
// Frames smoothed over about this many, so one quick frame does not switch the pacing.
constexpr double kSmoothing = 1.0 / 20;
// A swap that waits makes frames last about a period; far quicker ones mean it does not.
constexpr double kPacedShare = 0.5;
// Frames watched before deciding that the swap does not wait.
constexpr int kWatchFrames = 30;
} // namespace

FramePacer::FramePacer(double refreshHz, bool vsync)
    : period_(1.0 / (refreshHz > 0 ? refreshHz : 60.0)), vsync_(vsync), swapPaces_(vsync), average_(period_) {}

double FramePacer::waitAfter(double frameSeconds) {
    const double frame = std::max(0.0, frameSeconds);
    average_ += (frame - average_) * kSmoothing;
    if (frames_ < kWatchFrames) ++frames_;
    if (vsync_) swapPaces_ = frames_ < kWatchFrames || average_ >= period_ * kPacedShare;
    if (swapPaces_) return 0;
    return std::max(0.0, period_ - frame);
}

} // namespace engine

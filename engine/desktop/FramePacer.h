#pragma once
// Keeps the desktop loop from drawing faster than the display shows. With a working swap
// interval the swap itself waits for the display and the pacer stays out of the way; where the
// driver ignores it (virtual displays, some remote sessions) or it is switched off, a frame that
// finishes early waits out the rest of the display's period instead of starting the next one and
// keeping every core busy.

namespace engine {

class FramePacer {
public:
    /// `refreshHz` is the display's rate (0 or less: 60); `vsync` whether the swap was asked to wait.
    FramePacer(double refreshHz, bool vsync);

    /// How long to wait (seconds) after a frame whose work, the swap included, took `frameSeconds`.
    double waitAfter(double frameSeconds);

    /// Whether the swap has been seen to wait for the display (only ever with vsync asked for).
    bool swapPaces() const { return swapPaces_; }

private:
    double period_;
    bool vsync_;
    bool swapPaces_;
    double average_; // recent frames' time, smoothed
    int frames_ = 0;
};

} // namespace engine

#pragma once
// The test ad network behind the test SDKs: it behaves like a real SDK in test mode. Loads end
// after a latency of real time, fill and failure are settings, one ad at a time is on screen,
// and the user's side (close, click, watch to the end) is driven by calls, in headless runs by
// the "ad" console commands. Everything happens on the main thread, from the engine's frame.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mediation/MediationSdk.h"

class TestAdNetwork {
public:
    /// A full-screen ad on screen and what it reports.
    struct Showing {
        std::string kind; ///< "interstitial", "rewarded video", "app open"
        bool rewarded = false;
        std::function<void()> clicked;
        std::function<void()> rewardEarned;
        std::function<void()> closed;
    };

    /// Error code of a load that found no ad.
    static constexpr int32_t kNoFillCode = 509;

    /// Seconds of real time a load takes.
    double latency = 0.5;
    /// False: every load ends without an ad.
    bool fill = true;
    /// Not 0: every load fails with this code.
    int32_t failCode = 0;

    /// Runs `fn` once `seconds` of real time have passed, in a later frame.
    void after(double seconds, std::function<void()> fn);
    /// Runs what is due; the engine calls it once a frame.
    void tick(double now);
    /// The current real time of the network's clock.
    double now() const { return now_; }
    /// Loads due to end now: none when they fill, else the error they end with.
    std::optional<MediationError> loadOutcome() const;

    /// Puts an ad on screen; false (nothing shown) while another is on screen.
    bool present(Showing ad);
    bool isShowing() const { return showing_.has_value(); }
    /// Kind of the ad on screen ("" when none).
    std::string showingKind() const { return showing_ ? showing_->kind : std::string(); }
    /// The user closes the ad on screen; false when there is none.
    bool close();
    /// The user taps the ad on screen; false when there is none.
    bool click();
    /// The user watches the rewarded video to its end: the reward, then the ad closes.
    /// False when no rewarded video is on screen.
    bool complete();
    /// Number of full-screen ads shown so far.
    int shownCount() const { return shownCount_; }

private:
    struct Pending {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Pending> pending_;
    std::optional<Showing> showing_;
    double now_ = 0;
    uint64_t order_ = 0;
    int shownCount_ = 0;
};

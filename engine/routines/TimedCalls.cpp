/*
 * Keeps delayed and repeating calls in one list and fires the due ones in run(). Cancelling marks
 * entries dead, and sweep() erases them once no run() is walking the list, so a callback may add
 * or cancel calls.
 */
#include "engine/routines/TimedCalls.h"

#include "engine/core/CallbackScope.h"
#include "engine/core/Engine.h"
#include "engine/core/ObjectRegistry.h"

#include <algorithm>

namespace engine {
namespace {

// Slack in seconds, so that rounding in the clock does not push a call one frame later.
constexpr double kTimeEpsilon = 1e-6;

double clockNow(bool realTime) {
    const FrameTime& ft = Engine::get().frameTime();
    return realTime ? ft.unscaledTime : ft.time;
}

} // namespace

void TimedCalls::add(ObjectId owner, std::string key, float delay, float rate, bool repeating, bool realTime,
                     std::function<void()> fn) {
    if (!fn) return;
    // A negative delay counts as zero.
    double due = clockNow(realTime) + std::max(0.0f, delay);
    calls_.push_back({owner, std::move(key), due, rate, repeating, realTime, std::move(fn)});
}

void TimedCalls::cancel(ObjectId owner, std::string_view key) {
    for (Call& c : calls_)
        if (c.owner == owner && c.key == key) c.dead = true;
    sweep();
}

void TimedCalls::cancelAll(ObjectId owner) {
    for (Call& c : calls_)
        if (c.owner == owner) c.dead = true;
    sweep();
}

bool TimedCalls::pending(ObjectId owner, std::string_view key) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return !c.dead && c.owner == owner && c.key == key; });
}

bool TimedCalls::pendingAny(ObjectId owner) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return !c.dead && c.owner == owner; });
}

void TimedCalls::run() {
    ++depth_;
    // Calls added by a callback land past n and wait for the next run().
    std::size_t n = calls_.size();
    for (std::size_t i = 0; i < n && i < calls_.size(); ++i) {
        if (calls_[i].dead) continue;
        // A call whose owner is gone is dropped without firing.
        if (!ObjectRegistry::instance().resolve(calls_[i].owner)) {
            calls_[i].dead = true;
            continue;
        }
        double now = clockNow(calls_[i].realTime);
        if (now + kTimeEpsilon < calls_[i].due) continue;
        std::function<void()> fn = calls_[i].fn; // the call may add calls and move the list
        // With due 10, rate 0.5 and now 11.2, this run moves due to 10.5, the next to 11. A rate
        // of zero or less makes it due again at the next run().
        if (calls_[i].repeating) {
            // Keeps the schedule; a long frame catches up over the next frames.
            calls_[i].due = calls_[i].rate > 0 ? calls_[i].due + calls_[i].rate : now;
        } else {
            // Marked before fn runs, so pending() no longer counts it inside the callback.
            calls_[i].dead = true;
        }
        CallbackScope callback;
        fn();
    }
    --depth_;
    sweep();
}

void TimedCalls::sweep() {
    if (depth_ == 0) std::erase_if(calls_, [](const Call& c) { return c.dead; });
}

} // namespace engine

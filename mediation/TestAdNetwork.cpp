/*
 * Keeps a queue of timed calls and one slot for the ad on screen. tick() moves the clock and runs
 * what is due; present() fills the slot, and close(), click() and complete() act on it and call
 * back its owner. The clock stands still between ticks, so a delay counts from the last one.
 */
#include "mediation/TestAdNetwork.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Log.h"

void TestAdNetwork::after(double seconds, std::function<void()> fn) {
    pending_.push_back({now_ + std::max(0.0, seconds), ++order_, std::move(fn)});
}

void TestAdNetwork::tick(double now) {
    now_ = now;
    // Take what is due first: the calls may queue more.
    std::vector<Pending> due;
    // Calls not yet due move to the front in their old order, and the rest leave the queue before
    // one of them runs. Something queued by a running call waits for the next tick, even with a
    // delay of 0.
    auto split = std::stable_partition(pending_.begin(), pending_.end(), [now](const Pending& p) { return p.due > now; });
    std::move(split, pending_.end(), std::back_inserter(due));
    pending_.erase(split, pending_.end());
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Pending& p : due) p.fn();
}

std::optional<MediationError> TestAdNetwork::loadOutcome() const {
    // A set failCode wins over fill, so no fill is reported only while failCode is 0.
    if (failCode != 0) return MediationError{failCode, "Test network load failure"};
    if (!fill) return MediationError{kNoFillCode, "No fill"};
    return std::nullopt;
}

bool TestAdNetwork::present(Showing ad) {
    if (showing_) {
        engine::Log::info("[ad] " + ad.kind + " refused: " + showing_->kind + " is on screen");
        return false;
    }
    engine::Log::info("[ad] " + ad.kind + " shown");
    showing_ = std::move(ad);
    ++shownCount_;
    return true;
}

bool TestAdNetwork::close() {
    if (!showing_) return false;
    // The slot is emptied before closed() runs, so that handler can already present the next ad.
    Showing ad = std::move(*showing_);
    showing_.reset();
    engine::Log::info("[ad] " + ad.kind + " closed");
    if (ad.closed) ad.closed();
    return true;
}

bool TestAdNetwork::click() {
    if (!showing_) return false;
    engine::Log::info("[ad] " + showing_->kind + " clicked");
    // Called through a copy, because the handler may close the ad and so destroy the stored
    // function while it runs.
    if (auto clicked = showing_->clicked) clicked();
    return true;
}

bool TestAdNetwork::complete() {
    if (!showing_ || !showing_->rewarded) return false;
    engine::Log::info("[ad] " + showing_->kind + " watched to the end");
    if (auto reward = showing_->rewardEarned) reward();
    return close();
}

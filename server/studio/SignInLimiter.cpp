/*
 * Keeps recent failure times per client address and per user name in two maps under one mutex. A
 * caller asks wait() first, which returns the longer of the two waits, and then reports the
 * outcome through failed() or succeeded().
 */
#include "server/studio/SignInLimiter.h"

namespace server::studio {

std::chrono::seconds SignInLimiter::waitFor(std::deque<Clock::time_point>& failures, Clock::time_point now) {
    while (!failures.empty() && now - failures.front() >= kWindow) failures.pop_front();
    if (failures.size() < kMaxFailures) return std::chrono::seconds(0);
    // Rounded up so that a caller who waits this long does not come back early: a failure 899.5
    // seconds old leaves 0.5, reported as 1.
    auto left = std::chrono::ceil<std::chrono::seconds>(failures.front() + kWindow - now);
    return std::max(left, std::chrono::seconds(1));
}

std::chrono::seconds SignInLimiter::wait(const std::string& client, const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return std::max(waitFor(byClient_[client], now), waitFor(byUser_[user], now));
}

void SignInLimiter::failed(const std::string& client, const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Bounded: one deque per key holds at most kMaxFailures entries; old keys are dropped when
    // the maps grow large.
    if (byClient_.size() > 10000) byClient_.clear();
    if (byUser_.size() > 10000) byUser_.clear();
    for (auto* m : {&byClient_, &byUser_}) {
        auto& q = (*m)[m == &byClient_ ? client : user];
        q.push_back(now);
        while (q.size() > kMaxFailures) q.pop_front();
    }
}

void SignInLimiter::succeeded(const std::string& user) {
    std::lock_guard lock(mutex_);
    byUser_.erase(user);
}

} // namespace server::studio

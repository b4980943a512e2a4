#pragma once
// Slows password guessing: after kMaxFailures failed sign-ins within kWindow from one client
// address, or for one user name, further attempts are refused until the oldest failure ages out.
// Checked before the password is hashed, so a flood costs no hashing either.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace server::studio {

class SignInLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxFailures = 5;
    static constexpr std::chrono::seconds kWindow{15 * 60};

    /// Zero when an attempt may go ahead, otherwise the seconds to wait.
    std::chrono::seconds wait(const std::string& client, const std::string& user, Clock::time_point now);
    void failed(const std::string& client, const std::string& user, Clock::time_point now);
    /// A good password clears the user's failures (not the address's).
    void succeeded(const std::string& user);

private:
    std::chrono::seconds waitFor(std::deque<Clock::time_point>& failures, Clock::time_point now);
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> byClient_;
    std::map<std::string, std::deque<Clock::time_point>> byUser_;
};

} // namespace server::studio

#pragma once
// The server's counters in Prometheus' text format: requests by path and status, refused bodies,
// overflow 503s, a latency histogram, the connections waiting for a worker and database errors.
// Paths are the server's own routes (anything else counts as "other"), so a client cannot grow
// the set of series.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace server {

class ServerMetrics {
public:
    /// Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 10> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.5, 2.5};

    void countRequest(const std::string& route, int status, std::chrono::microseconds latency);
    void countRejected(std::chrono::microseconds latency);
    void countDatabaseError() { ++databaseErrors_; }
    /// Where the current queue depth is read from.
    void setQueueDepth(std::function<std::size_t()> depth) { queueDepth_ = std::move(depth); }

    std::uint64_t requests(const std::string& route, int status);
    /// The whole exposition text.
    std::string text();

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::array<std::uint64_t, kBuckets.size() + 1> buckets_{};
    double latencySum_ = 0;
    std::uint64_t latencyCount_ = 0;
    std::atomic<std::uint64_t> tooLarge_{0};
    std::atomic<std::uint64_t> rejected_{0};
    std::atomic<std::uint64_t> databaseErrors_{0};
    std::function<std::size_t()> queueDepth_;
};

} // namespace server

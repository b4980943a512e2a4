/*
 * Counts request outcomes and renders them as Prometheus text. countRequest() files an answer
 * under its route and status and in one latency bucket; countRejected() goes through it too, so an
 * overflow 503 appears both in the request series and in its own counter. One mutex guards the map
 * and the histogram, so the buckets, sum and count that text() prints agree; the atomics stay
 * outside it.
 */
#include "server/ServerMetrics.h"

#include <sstream>

namespace server {

void ServerMetrics::countRequest(const std::string& route, int status, std::chrono::microseconds latency) {
    if (status == 413) ++tooLarge_;
    const double seconds = static_cast<double>(latency.count()) / 1e6;
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    // Each latency lands in one bucket: 3000 µs is 0.003 s, passes 0.0005, 0.001 and 0.0025 and
    // stops at index 3 (0.005). A value equal to a bound stays there, as "le" means; above 2.5 s
    // it takes the extra last slot.
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
    ++buckets_[bucket];
    latencySum_ += seconds;
    ++latencyCount_;
}

void ServerMetrics::countRejected(std::chrono::microseconds latency) {
    ++rejected_;
    countRequest("-", 503, latency);
}

// Looks up with find(), since operator[] would add a zero series to the output.
std::uint64_t ServerMetrics::requests(const std::string& route, int status) {
    std::lock_guard lock(mutex_);
    auto it = requests_.find({route, status});
    return it == requests_.end() ? 0 : it->second;
}

std::string ServerMetrics::text() {
    std::ostringstream out;
    out << "# HELP hashroom_requests_total Requests answered, by route and status (route \"-\": refused before reading).\n"
           "# TYPE hashroom_requests_total counter\n";
    std::lock_guard lock(mutex_);
    for (const auto& [key, count] : requests_)
        out << "hashroom_requests_total{path=\"" << key.first << "\",status=\"" << key.second << "\"} " << count << "\n";
    out << "# HELP hashroom_request_duration_seconds Time from a request's first byte to its answer.\n"
           "# TYPE hashroom_request_duration_seconds histogram\n";
    // Prometheus wants running totals: stored counts 2, 1, 4 are printed as 2, 3, 7.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += buckets_[i];
        out << "hashroom_request_duration_seconds_bucket{le=\"" << kBuckets[i] << "\"} " << cumulative << "\n";
    }
    cumulative += buckets_.back();
    out << "hashroom_request_duration_seconds_bucket{le=\"+Inf\"} " << cumulative << "\n"
        << "hashroom_request_duration_seconds_sum " << latencySum_ << "\n"
        << "hashroom_request_duration_seconds_count " << latencyCount_ << "\n";
    out << "# HELP hashroom_body_too_large_total Requests refused with 413.\n# TYPE hashroom_body_too_large_total counter\n"
        << "hashroom_body_too_large_total " << tooLarge_.load() << "\n";
    out << "# HELP hashroom_overflow_rejected_total Connections answered 503 because every worker and queue place was taken.\n"
           "# TYPE hashroom_overflow_rejected_total counter\n"
        << "hashroom_overflow_rejected_total " << rejected_.load() << "\n";
    // The callback runs with mutex_ held, so it must not call countRequest(), requests() or
    // text().
    out << "# HELP hashroom_queue_depth Connections waiting for a worker.\n# TYPE hashroom_queue_depth gauge\n"
        << "hashroom_queue_depth " << (queueDepth_ ? queueDepth_() : 0) << "\n";
    out << "# HELP hashroom_database_errors_total Requests answered 500 after a storage error.\n"
           "# TYPE hashroom_database_errors_total counter\n"
        << "hashroom_database_errors_total " << databaseErrors_.load() << "\n";
    return out.str();
}

} // namespace server

#pragma once
// Receives the game's analytics batches on the game-facing server: a form POST to kPath with the
// same Signature and ProjectId the game's other requests carry, plus Player, Session and Events
// (a JSON array of {"time", "event", "params"}, the lines of the game's analytics.jsonl).
//
// Answers: 200 {"Accepted": N}; the server's refusal text (status 200) for a wrong signature,
// another account's project or a malformed batch, which the game drops; 413 for a batch over
// kMaxEvents; 429 with Retry-After when the project sent more than its share of batches. The
// body size is capped by the server's own limit before this class sees it.

#include "server/Storage.h"
#include "server/studio/StudioStore.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server::studio {

class AnalyticsIngest {
public:
    static constexpr std::string_view kPath = "pb/sendanalytics.php";
    static constexpr std::size_t kMaxEvents = 500;
    /// Batches a project may send at once, and how many it earns back a minute.
    static constexpr double kBurstBatches = 20;
    static constexpr double kBatchesPerMinute = 60;

    struct Answer {
        int status = 200;
        std::string body;
        int retryAfterSeconds = 0;
    };

    AnalyticsIngest(Storage& storage, StudioStore& store, std::size_t maxBodyBytes);

    /// Adds the POST route to the game-facing server.
    void mount(httplib::Server& http);
    /// Answers one batch at `now` (a steady clock, for the rate).
    Answer handle(std::string_view body, std::chrono::steady_clock::time_point now);

    /// The stored kind and detail of one event object; kind "" when the event is malformed.
    static StoredEvent classify(const std::string& eventName, const std::string& status, const std::string& action,
                                const std::string& adType, const std::string& sdkName);

private:
    bool takeBatch(int64_t project, std::chrono::steady_clock::time_point now, int* retryAfter);

    Storage& storage_;
    StudioStore& store_;
    std::size_t maxBodyBytes_;
    struct Bucket {
        double tokens = kBurstBatches;
        std::chrono::steady_clock::time_point at{};
    };
    std::mutex mutex_;
    std::map<int64_t, Bucket> buckets_;
};

} // namespace server::studio

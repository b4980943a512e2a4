#pragma once
// Sends the game's analytics events to the product server in batches, besides the local
// analytics.jsonl that the analytics SDK keeps writing: a pass-through in front of the SDK that
// also queues each event it accepts.
//
// Never blocks a frame: poll() only looks at the one request in flight (engine/http runs it and
// is polled once a frame) and starts the next when one is due. Batches go out only while the
// player's consent stands; the queue is capped (oldest events dropped and counted), a batch is
// capped in events and bytes, and a failed batch is retried with growing, jittered waits. A batch
// the server refuses for good (wrong signature, malformed, too large) is dropped: sending it again
// would never succeed, and the local file still has it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/http/HttpRequest.h"
#include "mediation/AnalyticsSdk.h"

class AnalyticsUploader : public AnalyticsSdk {
public:
    static constexpr const char* kPath = "pb/sendanalytics.php";
    static constexpr const char* kPlayerKey = "AnalyticsPlayer";

    struct Config {
        std::string baseUrl; ///< the product server, ending in "/"
        std::string signature;
        int64_t projectId = -1;
        std::string platform; ///< "Google", "Apple", ...
        std::size_t maxQueued = 2000;
        std::size_t maxBatchEvents = 200;      ///< the server takes up to 500
        std::size_t maxBatchBytes = 48 * 1024; ///< the server takes 64 KiB bodies
        double flushSeconds = 30;              ///< a partial batch waits this long for company
        double firstRetrySeconds = 5;
        double longestRetrySeconds = 600;
    };

    /// `inner` gives the analytics SDK the events also go to (asked at each event, so a replaced
    /// SDK is followed). `consent` says whether events may leave the device now.
    AnalyticsUploader(std::function<AnalyticsSdk&()> inner, Config config, std::function<bool()> consent);
    ~AnalyticsUploader() override;

    /// Consent as the privacy-consent flow stores it: "ConsentGiven" is 1.
    static bool storedConsent();
    /// The installation's random player id (made once, kept in the preferences).
    static std::string playerId();

    void initialize(const std::vector<GAPlatformKeys>& platforms, bool buildFromPlayerSettings) override;
    bool isInitialized() const override { return inner_().isInitialized(); }
    void addProgressionEvent(GAProgressionStatus status, const std::vector<std::string>& levels) override;
    void addAdEvent(GAAdAction action, GAAdType type, const std::string& sdkName, const std::string& placement) override;

    /// Once a frame, with a clock in seconds (real time: batches do not wait for a paused game).
    void poll(double now);
    /// The next poll sends what is queued without waiting for a full batch (the app is pausing).
    void flushSoon() { firstQueuedAt_ = -1e300; }

    std::size_t queued() const { return queue_.size(); }
    std::size_t sent() const { return sent_; }
    std::size_t dropped() const { return dropped_; } ///< queue overflow and batches refused for good
    bool busy() const { return inFlight_.has_value(); }
    double nextAttempt() const { return nextAttempt_; }

private:
    void queue(const std::string& event, nlohmann::json params);
    void finish(double now);
    void retryLater(double now);

    std::function<AnalyticsSdk&()> inner_;
    Config config_;
    std::function<bool()> consent_;
    std::string player_;
    std::string session_;
    std::deque<std::string> queue_; // events as JSON text
    std::optional<engine::HttpRequest> inFlight_;
    std::size_t inFlightEvents_ = 0;
    double firstQueuedAt_ = -1;
    double nextAttempt_ = 0;
    double retryWait_ = 0;
    std::size_t sent_ = 0;
    std::size_t dropped_ = 0;
    bool warned_ = false;
    std::mt19937 random_;
};

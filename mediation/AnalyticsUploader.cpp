/*
 * Forwards each analytics call to the wrapped SDK, then queues a JSON copy that poll() uploads in
 * batches. One request runs at a time: poll() hands a finished one to finish(), which erases an
 * accepted or refused batch and, on failure or refusal, has retryLater() set the next attempt
 * time. Sending copies events without removing them, so a lost connection leaves them for the next
 * try. poll() must be called regularly, since nothing else here starts or completes an upload.
 */
#include "mediation/AnalyticsUploader.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"
#include "engine/time/UtcStamp.h"

namespace {

std::string randomToken(std::mt19937& random) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) out.push_back(hex[random() & 15]);
    return out;
}

constexpr const char* kRefusal = "Sorry, invalid request.";

} // namespace

AnalyticsUploader::AnalyticsUploader(std::function<AnalyticsSdk&()> inner, Config config, std::function<bool()> consent)
    : inner_(std::move(inner)), config_(std::move(config)), consent_(std::move(consent)), random_(std::random_device{}()) {
    player_ = playerId();
    session_ = randomToken(random_);
}

AnalyticsUploader::~AnalyticsUploader() {
    if (inFlight_) inFlight_->abort();
}

bool AnalyticsUploader::storedConsent() { return engine::Preferences::getInt("ConsentGiven", 0) == 1; }

std::string AnalyticsUploader::playerId() {
    std::string id = engine::Preferences::getString(kPlayerKey);
    // A missing or damaged id of another length is replaced. The 32 matches randomToken's output;
    // if the two differed, every call would make a new player id.
    if (id.size() == 32) return id;
    std::mt19937 random(std::random_device{}());
    id = randomToken(random);
    engine::Preferences::setString(kPlayerKey, id);
    engine::Preferences::save();
    return id;
}

void AnalyticsUploader::initialize(const std::vector<GAPlatformKeys>& platforms, bool buildFromPlayerSettings) {
    inner_().initialize(platforms, buildFromPlayerSettings);
}

void AnalyticsUploader::addProgressionEvent(GAProgressionStatus status, const std::vector<std::string>& levels) {
    inner_().addProgressionEvent(status, levels);
    nlohmann::json params = {{"status", analyticsName(status)}};
    // At most three levels are uploaded: {"World1", "Level4"} becomes progression01 and
    // progression02, and a fourth entry would reach only the inner SDK.
    for (std::size_t i = 0; i < levels.size() && i < 3; ++i) params["progression0" + std::to_string(i + 1)] = levels[i];
    queue("progression", std::move(params));
}

void AnalyticsUploader::addAdEvent(GAAdAction action, GAAdType type, const std::string& sdkName, const std::string& placement) {
    inner_().addAdEvent(action, type, sdkName, placement);
    queue(
        "ad",
        {{"action", analyticsName(action)}, {"adType", analyticsName(type)}, {"adSdkName", sdkName}, {"adPlacement", placement}});
}

void AnalyticsUploader::queue(const std::string& event, nlohmann::json params) {
    if (!inner_().isInitialized()) return; // the SDK drops events before it starts; so do we
    if (queue_.size() >= config_.maxQueued) {
        queue_.pop_front();
        ++dropped_;
    }
    nlohmann::json line = {{"time", engine::utcStamp()}, {"event", event}, {"params", std::move(params)}};
    // With the replace handler, invalid UTF-8 in a name becomes a replacement character instead of
    // making dump() throw.
    queue_.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AnalyticsUploader::retryLater(double now) {
    // With the defaults, failures in a row wait 5, 10, 20, 40, 80, 160, 320 and then 600 seconds,
    // before jitter; a success sets retryWait_ back to 0.
    retryWait_ = retryWait_ <= 0 ? config_.firstRetrySeconds : std::min(config_.longestRetrySeconds, retryWait_ * 2);
    // Jitter, so many games that lost the server at once do not all come back in step.
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    nextAttempt_ = now + retryWait_ * jitter(random_);
}

void AnalyticsUploader::finish(double now) {
    engine::HttpRequest request = *inFlight_;
    inFlight_.reset();
    const std::size_t n = std::min(inFlightEvents_, queue_.size());
    const long code = request.responseCode();
    const std::string& body = request.text();
    // Status 200 alone does not count as success: the body must also start like a JSON object, or
    // the batch is refused or retried below.
    if (request.result() == engine::HttpResult::Success && code == 200 && !body.empty() && body.front() == '{') {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        sent_ += n;
        retryWait_ = 0;
        nextAttempt_ = now;
        firstQueuedAt_ = queue_.empty() ? -1 : now;
        return;
    }
    if ((request.result() == engine::HttpResult::Success && body == kRefusal) || code == 413 || code == 400) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        dropped_ += n;
        if (!warned_) {
            warned_ = true;
            engine::Log::warning("Analytics upload refused by the server (" +
                                 (code == 200 ? std::string("signature or project") : request.error()) +
                                 "); the events stay in the local file only");
        }
        // A refusal for the signature would repeat with every batch: wait long before the next.
        retryWait_ = config_.longestRetrySeconds / 2;
        // retryLater() doubles the halved value, so the default 600 becomes 300, then 600 again,
        // and jitter makes the wait 480 to 720 seconds.
        retryLater(now);
        return;
    }
    retryLater(now); // connection failure, 429, 5xx: the same batch again later
}

void AnalyticsUploader::poll(double now) {
    if (inFlight_) {
        if (!inFlight_->isDone()) return;
        // Control goes on after this: a success sets nextAttempt_ to now, so a remaining full
        // batch can be sent in this same poll.
        finish(now);
    }
    if (queue_.empty() || now < nextAttempt_ || config_.projectId < 0 || config_.baseUrl.empty()) return;
    if (firstQueuedAt_ < 0) firstQueuedAt_ = now;
    if (queue_.size() < config_.maxBatchEvents && now - firstQueuedAt_ < config_.flushSeconds) return;
    // Asked before every batch; without consent the events stay queued, up to the cap, until a
    // later poll finds it given.
    if (!consent_ || !consent_()) return;

    std::size_t n = std::min(queue_.size(), config_.maxBatchEvents);
    std::string events;
    auto build = [&] {
        events = "[";
        for (std::size_t i = 0; i < n; ++i) events += (i ? "," : "") + queue_[i];
        events += "]";
    };
    build();
    // The form's escaping can triple the bytes; stay well inside the server's body limit.
    while (n > 1 && events.size() * 3 > config_.maxBatchBytes) {
        // By default the events may take 16384 bytes: 200 events of 150 bytes make 30201 with
        // brackets and commas, so n drops to 100 and 15101 bytes pass.
        n /= 2;
        build();
    }
    if (events.size() * 3 > config_.maxBatchBytes) { // one event too large to ever send
        // Left at the front, this event would hold up the ones behind it; the next poll goes on
        // with the rest.
        queue_.pop_front();
        ++dropped_;
        return;
    }
    engine::HttpRequest request = engine::HttpRequest::post(config_.baseUrl + kPath,
                                                            {{"Signature", config_.signature},
                                                             {"ProjectId", std::to_string(config_.projectId)},
                                                             {"Platform", config_.platform},
                                                             {"Player", player_},
                                                             {"Session", session_},
                                                             {"Events", events}});
    request.setTimeouts(10, 15).setDeadline(30).setMaxBytes(4096);
    request.send();
    inFlight_ = request;
    inFlightEvents_ = n;
}

// The game's analytics upload against real servers on 127.0.0.1: the product server with its
// analytics endpoint, and a flaky stand-in that fails on purpose.
#include "mediation/AnalyticsUploader.h"

#include "engine/http/HttpClient.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

#include "StudioFixture.h"

namespace server::studio::test {
namespace {

using json = nlohmann::json;

// The analytics SDK is the edge: a recorder that starts when told.
class RecordingSdk : public AnalyticsSdk {
public:
    void initialize(const std::vector<GAPlatformKeys>&, bool) override { started = true; }
    // Returns the flag that the fixture sets by hand, so a test need not call initialize() first.
    bool isInitialized() const override { return started; }
    void addProgressionEvent(GAProgressionStatus, const std::vector<std::string>&) override { ++events; }
    void addAdEvent(GAAdAction, GAAdType, const std::string&, const std::string&) override { ++events; }
    bool started = false;
    int events = 0;
};

// Polls the uploader like frames would, until its request is answered.
void runUntilIdle(AnalyticsUploader& up, double now) {
    // The first poll may start a request; the loop then lets the HTTP client deliver the answer
    // and polls again so the uploader can take it in. The value of now stays fixed throughout, so
    // uploader time moves only when a test passes a later one. The 400 rounds are a bound: an
    // answer that never comes ends in a failed expectation and not in a hang.
    up.poll(now);
    for (int i = 0; i < 400 && up.busy(); ++i) {
        engine::HttpClient::current().waitForActivity(10);
        engine::HttpClient::current().poll();
        up.poll(now);
    }
}

class Upload : public StudioFixture {
protected:
    void SetUp() override {
        // The base must run first, since it creates the servers and the signature that config()
        // uses. The data folder is set through a static call and so outlives a test; each test
        // points it at its own temp folder and reloads the preferences, or state from the test
        // before could leak in.
        StudioFixture::SetUp();
        engine::DataFolder::setPath(dir.path() / "game");
        engine::Preferences::reload();
        sdk.started = true;
    }
    AnalyticsUploader::Config config(int port) {
        AnalyticsUploader::Config c;
        // The base URL ends in a slash, and the uploader adds the endpoint's path to it, as the
        // route of the failing server below shows.
        c.baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
        c.signature = signature;
        c.projectId = 37;
        c.platform = "Google";
        c.flushSeconds = 30;
        return c;
    }
    std::unique_ptr<AnalyticsUploader> uploader(const AnalyticsUploader::Config& c) {
        // Both callbacks go through the fixture, so a test can switch consent after the uploader
        // is built. The uploader must not outlive the fixture; the tests keep it as a local.
        return std::make_unique<AnalyticsUploader>([this]() -> AnalyticsSdk& { return sdk; }, c,
                                                   [this] { return consent.load(); });
    }
    DayCounts today() {
        // The range is wide on purpose and the last entry is the newest day, so the helper needs
        // no date of its own. Nothing stored gives a default DayCounts.
        auto all = service->store().dailyCounts(37, "2000-01-01", "2999-12-31");
        return all.empty() ? DayCounts{} : all.rbegin()->second;
    }
    RecordingSdk sdk;
    std::atomic<bool> consent{false};
};

TEST_F(Upload, SendsOnlyWithConsentAndKeepsEveryEventForTheLocalSdkToo) {
    auto up = uploader(config(srv->port()));
    up->addProgressionEvent(GAProgressionStatus::Start, {"1"});
    up->addProgressionEvent(GAProgressionStatus::Complete, {"1"});
    up->addAdEvent(GAAdAction::Show, GAAdType::Banner, "pelworthadicon", "Crate Cascade");
    EXPECT_EQ(sdk.events, 3) << "the local SDK sees every event";

    runUntilIdle(*up, 0);
    // 100 is well past the 30 flush seconds, so it is the missing consent that holds the events
    // back here, not the timer.
    runUntilIdle(*up, 100);
    EXPECT_EQ(up->sent(), 0u) << "no consent, nothing leaves the device";
    EXPECT_EQ(up->queued(), 3u);

    consent = true;
    runUntilIdle(*up, 10);
    EXPECT_EQ(up->sent(), 0u) << "a partial batch waits for the flush time";
    // 131 is more than 30 seconds after every time polled so far, the latest being 100, so the
    // partial batch is due whichever of them the wait counts from.
    runUntilIdle(*up, 131);
    EXPECT_EQ(up->sent(), 3u);
    EXPECT_EQ(up->queued(), 0u);
    DayCounts d = today();
    EXPECT_EQ(d.players, 1);
    EXPECT_EQ(d.progressionStarts, 1);
    EXPECT_EQ(d.progressionCompletes, 1);
    EXPECT_EQ(d.impressionsByType["Banner"], 1);
}

TEST_F(Upload, SplitsIntoCappedBatchesAndDropsTheOldestPastTheQueueCap) {
    auto c = config(srv->port());
    c.maxQueued = 250;
    c.maxBatchEvents = 100;
    auto up = uploader(c);
    consent = true;
    // Nothing is polled during this loop, so the queue only grows: 260 events against a cap of 250
    // leave 10 dropped.
    for (int i = 0; i < 260; ++i) up->addProgressionEvent(GAProgressionStatus::Start, {std::to_string(i)});
    EXPECT_EQ(up->queued(), 250u);
    EXPECT_EQ(up->dropped(), 10u);
    // The times 1000 to 1002 span less than the 30 flush seconds. Two full batches of 100 go out
    // and the remaining 50 wait until the poll at 2000.
    for (int frame = 0; frame < 3; ++frame) runUntilIdle(*up, 1000 + frame);
    EXPECT_EQ(up->sent(), 200u) << "full batches go at once, the rest waits for the flush time";
    runUntilIdle(*up, 2000);
    EXPECT_EQ(up->sent(), 250u);
    EXPECT_EQ(today().progressionStarts, 250);
}

TEST_F(Upload, DropsABatchTheServerRefusesForGoodAndWaitsLongBeforeTheNext) {
    auto c = config(srv->port());
    c.signature = "not-the-signature";
    // With one event to a batch, each is full at once and needs no flush time, so the first can be
    // refused while the second is still queued.
    c.maxBatchEvents = 1;
    auto up = uploader(c);
    consent = true;
    up->addProgressionEvent(GAProgressionStatus::Start, {"1"});
    up->addProgressionEvent(GAProgressionStatus::Start, {"2"});
    runUntilIdle(*up, 0);
    // Same time as before: the second event must stay queued, because the refusal has pushed the
    // next attempt into the future.
    runUntilIdle(*up, 0);
    EXPECT_EQ(up->dropped(), 1u);
    EXPECT_EQ(up->queued(), 1u);
    // The bound allows for a wait of half the longest one, shortened by a further fifth.
    EXPECT_GE(up->nextAttempt(), c.longestRetrySeconds * 0.5 * 0.8) << "a wrong signature is not retried at once";
    EXPECT_EQ(today().progressionStarts, 0);
}

// A server that answers 503 a few times before it takes the batch.
TEST_F(Upload, RetriesTheSameBatchWithGrowingWaitsWhileTheServerFails) {
    httplib::Server flaky;
    std::mutex mutex;
    std::vector<std::string> bodies;
    int failuresLeft = 3;
    flaky.Post("/pb/sendanalytics.php", [&](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on the server's own threads, so the lock guards the recorded bodies and
        // the failure count.
        std::lock_guard lock(mutex);
        bodies.push_back(req.get_param_value("Events"));
        // With failuresLeft at 3, requests one to three get 503 and the fourth falls through to
        // the answer that accepts both events.
        if (failuresLeft-- > 0) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"Accepted":2})", "application/json");
    });
    flaky.set_keep_alive_max_count(1); // no idle connection to wait out at stop()
    // Binding comes before the thread starts, so the port is known when the uploader is
    // configured.
    const int port = flaky.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { flaky.listen_after_bind(); });
    auto c = config(port);
    // A flush time of 0 makes the batch of two due at once, so the waits measured below come from
    // retries alone.
    c.flushSeconds = 0;
    auto up = uploader(c);
    consent = true;
    up->addProgressionEvent(GAProgressionStatus::Start, {"1"});
    up->addAdEvent(GAAdAction::RewardReceived, GAAdType::RewardedVideo, "mediation", "rewarded");

    double now = 0;
    std::vector<double> waits;
    for (int attempt = 0; attempt < 4; ++attempt) {
        runUntilIdle(*up, now);
        if (up->sent() > 0) break;
        waits.push_back(up->nextAttempt() - now);
        // Halfway through the wait a poll must send nothing. The clock then jumps to
        // nextAttempt(), so the growing waits cost no real time.
        runUntilIdle(*up, now + waits.back() * 0.5);
        EXPECT_EQ(bodies.size(), static_cast<std::size_t>(attempt + 1)) << "no attempt before the wait is over";
        now = up->nextAttempt();
    }
    // stop() makes listen_after_bind() return so the thread can be joined. Both come before the
    // ASSERTs, because leaving the test with a joinable thread would end the process.
    flaky.stop();
    serving.join();
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_NEAR(waits[0], c.firstRetrySeconds, c.firstRetrySeconds * 0.21);
    EXPECT_GT(waits[1], waits[0]);
    EXPECT_GT(waits[2], waits[1]);
    EXPECT_EQ(up->sent(), 2u);
    ASSERT_EQ(bodies.size(), 4u);
    for (const std::string& b : bodies) EXPECT_EQ(b, bodies[0]) << "the same batch each time";
    EXPECT_EQ(json::parse(bodies[0]).size(), 2u);
}

} // namespace
} // namespace server::studio::test

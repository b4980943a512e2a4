/*
 * Posts hand-built batches of analytics events to the game endpoint and compares both the answers
 * and the per-day counts that end up stored. Small builders make single events dated today,
 * batch() wraps them in the form a game would send, send() posts it to the fixture's product
 * server, and todays() reads the counts straight from the service's store. The rate limit test
 * calls AnalyticsIngest directly so that it can supply the clock, and the last test reads the
 * counts from the console's page instead.
 */
#include "server/studio/AnalyticsIngest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>

#include "StudioFixture.h"

namespace server::studio::test {
namespace {

using json = nlohmann::json;

// The day is taken in UTC because the events carry times ending in Z; a local date would name
// another day for part of each day.
std::string today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char s[16];
    std::strftime(s, sizeof s, "%Y-%m-%d", &tm);
    return s;
}

// The JSON library turns a braced list into an object when each element is a pair that starts with
// a string, which is how both the event and its params come out as objects here.
json progression(const char* status) {
    return {
        {"time", today() + "T10:00:00.000Z"}, {"event", "progression"}, {"params", {{"status", status}, {"progression01", "1"}}}};
}
// The network defaults to "mediation", so a click counts as a promo click only where a test names
// the other network.
json ad(const char* action, const char* type, const char* sdk = "mediation") {
    return {{"time", today() + "T10:00:00.000Z"},
            {"event", "ad"},
            {"params", {{"action", action}, {"adType", type}, {"adSdkName", sdk}, {"adPlacement", "MainMenu"}}}};
}

class AnalyticsEndpoint : public StudioFixture {
protected:
    // Events must stay the last field: the refusal cases overwrite it through form.back().
    Form batch(const json& events, const std::string& player = "p1", const std::string& session = "s1") {
        return {{"Signature", signature}, {"ProjectId", "37"},  {"Platform", "Google"},
                {"Player", player},       {"Session", session}, {"Events", events.dump()}};
    }
    // The result is empty when the connection itself fails, so it has to be tested before status
    // or body is read.
    httplib::Result send(const Form& form) {
        httplib::Client c("127.0.0.1", srv->port());
        return c.Post("/pb/sendanalytics.php", encode(form), "application/x-www-form-urlencoded");
    }
    // Indexing the returned days gives a default DayCounts when nothing was stored for today, so
    // tests can also use this to show that a batch left no trace.
    DayCounts todays() { return service->store().dailyCounts(37, today(), today())[today()]; }
};

TEST_F(AnalyticsEndpoint, StoresABatchAndCountsItPerDay) {
    json first = json::array({progression("Start"), progression("Complete"), progression("Fail"), ad("Show", "Banner"),
                              ad("Show", "Interstitial"), ad("Show", "Banner"), ad("RewardReceived", "RewardedVideo"),
                              ad("Clicked", "Banner", "pelworthadicon"), ad("Clicked", "Interstitial")});
    auto res = send(batch(first));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["Accepted"], 9);
    ASSERT_EQ(send(batch(json::array({progression("Start")}), "p2", "s2"))->status, 200);
    ASSERT_EQ(send(batch(json::array({progression("Start")}), "p1", "s3"))->status, 200);

    // The three batches came from p1/s1, p2/s2 and p1/s3: two different players, three sessions,
    // and one Start in each batch.
    DayCounts d = todays();
    EXPECT_EQ(d.players, 2);
    EXPECT_EQ(d.sessions, 3);
    EXPECT_EQ(d.progressionStarts, 3);
    EXPECT_EQ(d.progressionCompletes, 1);
    // Three of the six ad events are shows, two Banner and one Interstitial. The two clicks and
    // the reward must not raise these numbers.
    EXPECT_EQ(d.impressionsByType["Banner"], 2);
    EXPECT_EQ(d.impressionsByType["Interstitial"], 1);
    EXPECT_EQ(d.rewardedCompleted, 1);
    EXPECT_EQ(d.promoClicks, 1) << "only the cross-promotion network's clicks";
}

TEST_F(AnalyticsEndpoint, RefusesBatchesItCannotTrustAndStoresNothingOfThem) {
    // This signature is valid for an account of its own, but project 37 belongs to "studio", so
    // the case fails on ownership and not on an unknown signature.
    std::string rival = ProductServer::newSignature();
    ASSERT_TRUE(storage->createAccount("rival", ProductServer::digestOf(rival)));
    const json one = json::array({progression("Start")});
    struct Case {
        const char* why;
        Form form;
        int status;
    } cases[] = {
        {"wrong signature",
         {{"Signature", "nope"},
          {"ProjectId", "37"},
          {"Platform", "Google"},
          {"Player", "p"},
          {"Session", "s"},
          {"Events", one.dump()}},
         200},
        {"another account's project",
         {{"Signature", rival},
          {"ProjectId", "37"},
          {"Platform", "Google"},
          {"Player", "p"},
          {"Session", "s"},
          {"Events", one.dump()}},
         200},
        {"no signature",
         {{"ProjectId", "37"}, {"Platform", "Google"}, {"Player", "p"}, {"Session", "s"}, {"Events", one.dump()}},
         200},
        {"events not JSON", batch(json()), 200},
        {"an event of unknown shape",
         batch(json::array({progression("Start"), {{"event", "ad"}, {"params", {{"action", "Show"}, {"adType", "Hologram"}}}}})),
         200},
        {"player with a space", batch(one, "p 1"), 200},
        {"too many events", batch(json::array()), 413},
    };
    // The cases are patched by position, 3 for the broken JSON and 6 for the oversized list, so
    // adding or moving a case above them means changing these indexes. Broken text has to be put
    // in afterwards because batch() can only dump valid JSON.
    cases[3].form.back().second = "[not json";
    json many = json::array();
    // The <= is deliberate: it yields kMaxEvents + 1 events, one past the limit.
    for (std::size_t i = 0; i <= AnalyticsIngest::kMaxEvents; ++i) many.push_back(progression("Start"));
    cases[6].form.back().second = many.dump();
    for (const Case& c : cases) {
        auto res = send(c.form);
        ASSERT_TRUE(res) << c.why;
        EXPECT_EQ(res->status, c.status) << c.why;
        // Most refusals answer 200 like a success, so only the body tells them apart.
        if (c.status == 200) {
            EXPECT_EQ(res->body, ProductServer::kErrorAnswer) << c.why;
        }
    }
    // A body past the server's own limit is cut off before it is read.
    auto huge = send(batch(json::array({ad("Show", std::string(70 * 1024, 'B').c_str())})));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    // The batch with the unknown ad type also held a valid Start. Zero here shows that a bad event
    // rejects its whole batch.
    EXPECT_EQ(todays().progressionStarts, 0);
}

TEST_F(AnalyticsEndpoint, LimitsEachProjectsBatchRateAndEarnsItBack) {
    // This instance has a limiter of its own but shares the fixture's storage and store, so
    // todays() still sees what it accepts.
    AnalyticsIngest ingest(*storage, service->store(), 64 * 1024);
    const std::string body = encode(batch(json::array({progression("Start")})));
    const auto t0 = std::chrono::steady_clock::now();
    // Each call passes the same instant t0, so no allowance is earned back during the burst,
    // however slowly the loop runs.
    for (int i = 0; i < static_cast<int>(AnalyticsIngest::kBurstBatches); ++i)
        ASSERT_EQ(ingest.handle(body, t0).status, 200) << i;
    auto refused = ingest.handle(body, t0);
    EXPECT_EQ(refused.status, 429);
    EXPECT_GE(refused.retryAfterSeconds, 1);
    // Waiting exactly the advertised number of seconds must be enough; a hint rounded down would
    // fail here.
    EXPECT_EQ(ingest.handle(body, t0 + std::chrono::seconds(refused.retryAfterSeconds)).status, 200) << "earned back";
    EXPECT_EQ(todays().progressionStarts, AnalyticsIngest::kBurstBatches + 1) << "the refused batch stored nothing";

    auto overHttp = send(batch(json::array({progression("Start")})));
    EXPECT_EQ(overHttp->status, 200) << "each server's limiter is its own; a fresh one lets the batch through";
}

TEST_F(AnalyticsEndpoint, CountsEventsWithAnImplausibleClockOnTheDayTheyArrived) {
    json events = json::array();
    // One time far in the past, one far in the future, one that is no date and one empty: all four
    // must count under today.
    for (const char* time : {"1999-01-01T00:00:00Z", "2999-01-01T00:00:00Z", "yesterday", ""}) {
        json e = progression("Start");
        e["time"] = time;
        events.push_back(e);
    }
    ASSERT_EQ(send(batch(events))->status, 200);
    EXPECT_EQ(todays().progressionStarts, 4);
}

TEST_F(AnalyticsEndpoint, TheConsoleChartsTheStoredDays) {
    ASSERT_EQ(send(batch(json::array({progression("Start"), progression("Start"), ad("Show", "Banner")})))->status, 200);
    auto [session, csrf] = signIn();
    auto page = console().Get(("/studio/analytics?project=37&from=" + today() + "&to=" + today()).c_str(), {{"Cookie", session}});
    ASSERT_EQ(page->status, 200);
    // The closing "<" pins the whole number, so a total of 10 would not pass for 1.
    for (const char* want : {"id=\"total-players\">1<", "id=\"total-starts\">2<", "id=\"total-impressions-Banner\">1<", "<svg"})
        EXPECT_NE(page->body.find(want), std::string::npos) << want;
    auto reversed = console().Get("/studio/analytics?project=37&from=2026-02-10&to=2026-02-01", {{"Cookie", session}});
    EXPECT_EQ(reversed->status, 400);
    EXPECT_NE(reversed->body.find("From on or before To"), std::string::npos);
    // 2026-02-30 has the right form but is no calendar day, and the range is in order, so only a
    // real date check can refuse it.
    auto noDay = console().Get("/studio/analytics?project=37&from=2026-02-30&to=2026-03-01", {{"Cookie", session}});
    EXPECT_EQ(noDay->status, 400);
}

} // namespace
} // namespace server::studio::test

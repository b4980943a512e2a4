/*
 * Turns a form POST of game events into stored rows. The mounted route reads the size-limited body
 * and passes it to handle, which checks the sender, then the project, then the batch, and takes a
 * token from that project's bucket before it looks at single events. Each event is classified and
 * given a day, and the rows are stored together once the whole batch has passed. The buckets are
 * the state that requests share, guarded by a mutex.
 */
#include "server/studio/AnalyticsIngest.h"

#include "server/BoundedHttpServer.h"
#include "server/FormParser.h"
#include "server/ProductServer.h"
#include "server/Validation.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace server::studio {

namespace {

using json = nlohmann::json;

// Thrown inside handle to leave from any depth of checking. The cause goes to the log only; the
// sender gets the same answer whatever the cause.
struct Refusal {
    std::string cause;
};

// The fixed-width, zero-padded form makes string order equal date order, which dayOf relies on.
std::string utcDay(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// The event's own day when it is a plausible one (a month back to a day ahead); otherwise the day
// it arrived, so a wrong clock on a phone cannot scatter events over the charts.
std::string dayOf(const json& time, std::time_t now) {
    const std::string today = utcDay(now);
    if (!time.is_string()) return today;
    const std::string t = time.get<std::string>();
    // The length test comes first so that the reads at 4 and 7 stay inside the string.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return today;
    std::string day = t.substr(0, 10);
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (day[i] < '0' || day[i] > '9') return today;
    // Compares as strings. A batch arriving on 2025-01-31 keeps days from 2024-12-31 through
    // 2025-02-01, and anything outside becomes 2025-01-31.
    if (day < utcDay(now - 31 * 86400) || day > utcDay(now + 86400)) return today;
    return day;
}

// A missing key and a value that is not a string both give "", which matches none of the statuses,
// actions or ad types in classify.
std::string textOf(const json& params, const char* key) {
    auto it = params.find(key);
    if (it == params.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

} // namespace

// Keeps references, so the storage and the store must outlive this object.
AnalyticsIngest::AnalyticsIngest(Storage& storage, StudioStore& store, std::size_t maxBodyBytes)
    : storage_(storage), store_(store), maxBodyBytes_(maxBodyBytes) {}

// The kind stays empty unless a branch sets it, and handle refuses the whole batch on an empty
// kind. So a progression with an unlisted status, or an ad with an unlisted type or action, is
// refused rather than stored as "other".
StoredEvent AnalyticsIngest::classify(const std::string& eventName, const std::string& status, const std::string& action,
                                      const std::string& adType, const std::string& sdkName) {
    StoredEvent e;
    if (eventName == "progression") {
        if (status == "Start") e.kind = "progression_start";
        else if (status == "Complete") e.kind = "progression_complete";
        else if (status == "Fail") e.kind = "progression_fail";
    } else if (eventName == "ad") {
        static const char* const kTypes[] = {"Video", "RewardedVideo", "Playable", "Interstitial", "OfferWall", "Banner"};
        bool known = false;
        for (const char* t : kTypes) known = known || adType == t;
        if (!known) return e;
        e.detail = adType;
        // The rfind from position 0 is a prefix test, so any SDK name that begins with
        // "pelworthad" counts as a promo click.
        if (action == "Show") e.kind = "ad_show";
        else if (action == "Clicked") e.kind = sdkName.rfind("pelworthad", 0) == 0 ? "promo_click" : "ad_click";
        else if (action == "RewardReceived") e.kind = "ad_reward";
        else if (action == "FailedShow") e.kind = "other";
    } else if (Validation::token(eventName)) {
        // Other well-formed names are accepted, but the name itself is not kept in the row.
        e.kind = "other";
    }
    return e;
}

// A token bucket per project: it starts full at 20 and earns 60 / 60 = 1 token a second. The lock
// covers both the map and the bucket's refill and spending.
bool AnalyticsIngest::takeBatch(int64_t project, std::chrono::steady_clock::time_point now, int* retryAfter) {
    std::lock_guard lock(mutex_);
    auto [it, fresh] = buckets_.try_emplace(project);
    Bucket& b = it->second;
    if (fresh) b.at = now;
    const double perSecond = kBatchesPerMinute / 60.0;
    const double elapsed = std::chrono::duration<double>(now - b.at).count();
    // The outer min stops a quiet project from saving up more than one burst. The inner max keeps
    // a `now` older than the last one, possible when requests wait for the lock, from taking
    // tokens away.
    b.tokens = std::min(kBurstBatches, b.tokens + std::max(0.0, elapsed) * perSecond);
    b.at = now;
    // A whole token is needed. With 0.4 left, the wait is (1 - 0.4) / 1 = 0.6 seconds, rounded up
    // to 1 so that the sender does not come back too early.
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    *retryAfter = static_cast<int>(std::ceil((1 - b.tokens) / perSecond));
    return false;
}

AnalyticsIngest::Answer AnalyticsIngest::handle(std::string_view body, std::chrono::steady_clock::time_point now) {
    try {
        auto parsed = FormParser::parse(body);
        if (!parsed) throw Refusal{"malformed form"};
        // Throws on a missing field, so callers can use the result without a check.
        auto field = [&](std::string_view name) -> const std::string& {
            const std::string* v = FormParser::find(*parsed, name);
            if (!v) throw Refusal{"missing field " + std::string(name)};
            return *v;
        };
        const std::string& signature = field("Signature");
        if (!Validation::printable(signature, 128)) throw Refusal{"malformed signature"};
        const SignatureDigest digest = ProductServer::digestOf(signature);
        auto account = storage_.accountByDigest(digest);
        // CRYPTO_memcmp takes the same time wherever the digests differ, so timing tells nothing
        // about how much matched.
        if (!account || CRYPTO_memcmp(account->digest.data(), digest.data(), digest.size()) != 0)
            throw Refusal{"unknown signature"};
        auto projectId = Validation::projectId(field("ProjectId"));
        if (!projectId) throw Refusal{"malformed ProjectId"};
        // Looked up under the account, so a valid signature gives no access to another account's
        // project.
        if (!storage_.project(account->id, *projectId)) throw Refusal{"project not of this account"};
        if (!Validation::platform(field("Platform"))) throw Refusal{"unknown Platform"};
        const std::string& player = field("Player");
        const std::string& session = field("Session");
        if (!Validation::token(player) || !Validation::token(session)) throw Refusal{"malformed Player or Session"};

        // With exceptions turned off, bad JSON comes back as a discarded value and is refused here
        // instead of ending as a 500.
        json events = json::parse(field("Events"), nullptr, false);
        if (events.is_discarded() || !events.is_array()) throw Refusal{"Events is not a JSON array"};
        if (events.size() > kMaxEvents)
            return {413, "Too many events in one batch (at most " + std::to_string(kMaxEvents) + ")", 0};

        int retryAfter = 0;
        // Comes after the ownership check, so a request without the right signature cannot use up
        // a project's share. A batch refused further down has still spent its token.
        if (!takeBatch(*projectId, now, &retryAfter)) return {429, "Too many analytics batches; retry later", retryAfter};

        // Wall time is read once, so all events of a batch are judged against the same day; `now`
        // is a steady clock and has no date.
        const std::time_t wallNow = std::time(nullptr);
        std::vector<StoredEvent> rows;
        rows.reserve(events.size());
        for (const json& e : events) {
            if (!e.is_object()) throw Refusal{"an event is not an object"};
            auto name = e.find("event");
            auto params = e.find("params");
            if (name == e.end() || !name->is_string()) throw Refusal{"an event without a name"};
            // Params that are absent or not an object count as empty, which still allows an event
            // that needs none.
            const json p = params != e.end() && params->is_object() ? *params : json::object();
            StoredEvent row = classify(name->get<std::string>(), textOf(p, "status"), textOf(p, "action"), textOf(p, "adType"),
                                       textOf(p, "adSdkName"));
            if (row.kind.empty()) throw Refusal{"an event of unknown shape"};
            // The contains test is required: operator[] on a const object must not be given a
            // missing key.
            row.day = dayOf(e.contains("time") ? e["time"] : json(), wallNow);
            row.player = player;
            row.session = session;
            rows.push_back(std::move(row));
        }
        // Reached only when every event passed, so one bad event means none of the batch is
        // stored.
        store_.addEvents(*projectId, rows);
        return {200, json{{"Accepted", rows.size()}}.dump(), 0};
    } catch (const Refusal& r) {
        // Falls through to the final return. Refusal is not a std::exception, so it needs this
        // handler of its own.
        std::fprintf(stderr, "hashroom-server: refused %s: %s\n", std::string(kPath).c_str(), r.cause.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hashroom-server: error on %s: %s\n", std::string(kPath).c_str(), e.what());
        return {500, "Internal server error", 0};
    }
    return {200, std::string(ProductServer::kErrorAnswer), 0};
}

void AnalyticsIngest::mount(httplib::Server& http) {
    // The handler captures this, so the object must live as long as the server can call the route.
    http.Post("/" + std::string(kPath), [this](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
        std::optional<std::string> body = BoundedHttpServer::readBody(req, reader, res, maxBodyBytes_);
        if (!body) return;
        Answer a = handle(*body, std::chrono::steady_clock::now());
        res.status = a.status;
        if (a.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(a.retryAfterSeconds));
        // Accepted and refused batches both have status 200, so the first character tells JSON
        // from plain text. front() needs a body that is not empty.
        res.set_content(a.body, a.status == 200 && a.body.front() == '{' ? "application/json" : "text/plain; charset=utf-8");
    });
}

} // namespace server::studio

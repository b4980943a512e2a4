/*
 * Answers the game clients' HTTP requests from a Storage and, on an optional second listener,
 * serves metrics and a health check. The constructor resolves the creative folder and registers
 * handlers; bind() then opens the sockets, and listen() blocks until the main listener ends. A
 * form post travels from its route through handlePost() to answer(), which finds the account by
 * the digest of the signature, checks the fields, reads the storage and builds the body. Problems
 * with the request are thrown as Refusal and end in one fixed answer with status 200, while other
 * exceptions become a 500. Creative files take a separate path that confines them to the resolved
 * folder.
 */
#include "server/ProductServer.h"

#include "engine/storage/Sha256.h"
#include "server/BoundedTaskQueue.h"
#include "server/FormParser.h"
#include "server/Validation.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace server {

namespace {

using Fields = FormParser::Fields;
using json = nlohmann::json;

// Held over both the print and the flush in logLine(), which request handlers call from several
// worker threads.
std::mutex logMutex;

void logLine(const std::string& text) {
    std::lock_guard lock(logMutex);
    std::fprintf(stderr, "hashroom-server: %s\n", text.c_str());
    std::fflush(stderr);
}

// Stored text may hold bytes that are not UTF-8; the answer must still be valid JSON.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Why a request was refused; for the server's own log only, never for the client.
struct Refusal {
    // Refusal does not derive from std::exception, so answer() can tell a bad request apart from a
    // storage fault by the catch clause alone.
    std::string cause;
};

// Refuses only when the field is absent; an empty value is returned like any other, so the caller
// has to judge the content. The result is a reference, not a copy, and must not be used after the
// parsed form is gone.
const std::string& required(const Fields& fields, std::string_view name) {
    const std::string* v = FormParser::find(fields, name);
    if (!v) throw Refusal{"missing field " + std::string(name)};
    return *v;
}

// The name can be overridden because fetchcpadurl sends numbered fields such as ProjectId1; the
// name also appears in the logged cause.
int64_t requiredProjectId(const Fields& fields, std::string_view name = "ProjectId") {
    auto id = Validation::projectId(required(fields, name));
    if (!id) throw Refusal{"malformed " + std::string(name)};
    return *id;
}

// Some callers ignore the result and call this only for the check, so that an unknown value is
// refused even where the answer does not depend on it.
const std::string& requiredName(const Fields& fields, std::string_view name, bool (*valid)(std::string_view)) {
    const std::string& v = required(fields, name);
    if (!valid(v)) throw Refusal{"unknown " + std::string(name)};
    return v;
}

// The comparison is case-sensitive and includes the dot: "a.png" gives image/png, while "a.PNG"
// falls through to application/octet-stream.
std::string extensionType(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".webm") return "video/webm";
    if (ext == ".json") return "application/json";
    return "application/octet-stream";
}

// 64 shifted left by 20 is 67108864 bytes. serveCreative() reads a whole file into memory, so this
// bounds what one request can allocate; a file of exactly this size is still served.
constexpr std::uintmax_t kMaxCreativeBytes = std::uintmax_t{64} << 20;
constexpr std::size_t kRejectLane = 256; // connections waiting for a 503

} // namespace

ProductServer::ProductServer(Storage& storage, ServerOptions options) : storage_(storage), options_(std::move(options)) {
    std::error_code ec;
    if (!options_.creativeDir.empty()) {
        std::filesystem::create_directories(options_.creativeDir, ec);
        // The canonical form is absolute and free of symlinks, which the comparison in
        // serveCreative() relies on. This call overwrites the error of create_directories, so only
        // a folder that cannot be resolved counts as a failure. The root is then left empty and
        // the server still starts, answering 404 for each creative.
        creativeRoot_ = std::filesystem::canonical(options_.creativeDir, ec);
        if (ec) creativeRoot_.clear();
    }
    installRoutes();
}

ProductServer::~ProductServer() { stop(); }

// Accounts are looked up by this digest, not by the signature text. The copy does not check
// lengths, so SignatureDigest must have room for the whole SHA-256 result.
SignatureDigest ProductServer::digestOf(std::string_view signature) {
    engine::Sha256::Digest d = engine::Sha256::digest(signature);
    SignatureDigest out{};
    std::copy(d.begin(), d.end(), out.begin());
    return out;
}

// Twenty random bytes become 40 lowercase hex characters. When OpenSSL cannot supply random bytes
// this throws instead of returning a predictable signature.
std::string ProductServer::newSignature() {
    unsigned char bytes[20];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a signature");
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        // High half first, so the byte 0x3c becomes "3c" and a small one such as 0x05 keeps its
        // leading zero.
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    return s;
}

// The result ends in a slash in both cases, so a relative path can be appended directly. Without a
// configured address it is built from port_, which bind() sets, so that form is meaningful only
// after a successful bind.
std::string ProductServer::publicUrl() const {
    if (!options_.publicUrl.empty()) {
        std::string url = options_.publicUrl;
        if (url.back() != '/') url.push_back('/');
        return url;
    }
    return "http://" + options_.host + ":" + std::to_string(port_) + "/";
}

// Paths are kept without the leading slash, as answer() compares them; installRoutes() adds it. A
// new path also needs a branch in answer() and an entry in routeOf(). The list must stay static
// and unchanged, because the route handlers keep pointers into its strings.
const std::vector<std::string>& ProductServer::postPaths() {
    static const std::vector<std::string> paths = {
        "pb/fetchproject.php",
        "pb/fetchadplacements.php",
        "pelworthads/scripts/adconfig.php",
        "ah/fetchServerAdIds.php",
        "ah/fetchPrivacyURL.php",
        "utilities/fetchBaseURLs.php",
        "pelworthads/scripts/fetchcpproject.php",
        "pelworthads/scripts/fetchcpadurl.php",
    };
    return paths;
}

std::size_t ProductServer::rejectedCount() const { return rejected_.load(); }

// Returns the main port, or a negative value with the reason in bindError_. A negative adminPort
// option means no admin listener is wanted.
int ProductServer::bind() {
    // Room in the kernel for every connection the queue and the overflow lane can take, so a
    // connect flood is answered 503 instead of waiting for SYN retries; the kernel caps it at
    // net.core.somaxconn.
    const std::size_t backlog = std::clamp<std::size_t>(options_.workers + options_.queue + kRejectLane, 128, 65535);
    port_ = http_.bindSocket(options_.host, options_.port, static_cast<int>(backlog), &bindError_);
    if (port_ < 0 || options_.adminPort < 0) return port_;
    adminPort_ = admin_.bindSocket(options_.adminHost, options_.adminPort, 16, &bindError_);
    if (adminPort_ < 0) {
        bindError_ = "admin listener: " + bindError_;
        // The main socket is already open here, so it is given up again: a caller sees either all
        // requested listeners bound or a failure.
        http_.stop();
        return port_ = -1;
    }
    return port_;
}

// Needs a successful bind() first. The admin listener runs on its own thread while the calling
// thread serves the main one, whose result is returned.
bool ProductServer::listen() {
    if (adminPort_ >= 0) adminThread_ = std::thread([this] { admin_.listen_after_bind(); });
    bool ok = http_.listen_after_bind();
    // The main listener has ended by now. The loop allows the admin thread up to 1000 waits of 2
    // ms, about two seconds, to come up, because a stop that arrives too early would be lost and
    // join() would then wait on a listener nobody ends.
    if (adminThread_.joinable()) {
        // stop() is a no-op on a server that has not started yet.
        for (int i = 0; i < 1000 && !admin_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        admin_.stop();
        adminThread_.join();
    }
    return ok;
}

// Ends the main listener, which lets listen() return in its own thread; the admin listener is not
// touched here because listen() shuts it down afterwards.
void ProductServer::stop() {
    if (http_.is_running()) http_.stop();
}

namespace {
// The route a request took, as a metrics label: never the client's own text.
std::string routeOf(const std::string& path) {
    // A fixed list keeps the number of distinct labels small whatever paths clients ask for. A
    // post path missing here would still be served but counted as "other".
    static const char* const kRoutes[] = {"/healthz",
                                          "/getconfig/pubvendors",
                                          "/pb/fetchproject.php",
                                          "/pb/fetchadplacements.php",
                                          "/pelworthads/scripts/adconfig.php",
                                          "/ah/fetchServerAdIds.php",
                                          "/ah/fetchPrivacyURL.php",
                                          "/utilities/fetchBaseURLs.php",
                                          "/pelworthads/scripts/fetchcpproject.php",
                                          "/pelworthads/scripts/fetchcpadurl.php"};
    for (const char* r : kRoutes)
        if (path == r) return r;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "/pelworthads/ads/a/b.png" yields the starred label, and files do not each get their own.
    if (path.rfind("/pelworthads/ads/", 0) == 0) return "/pelworthads/ads/*";
    return "other";
}
} // namespace

void ProductServer::logRequest(const std::string& client, const std::string& method, const std::string& path, int status,
                               std::size_t bytes, std::chrono::microseconds latency) {
    // log_ is created in installRoutes() only when the access log is enabled.
    if (!log_) return;
    log_->write({std::chrono::system_clock::now(), client, method, path, status, bytes, latency});
}
bool ProductServer::isRunning() const { return http_.is_running(); }

void ProductServer::installRoutes() {
    const std::size_t workers = options_.workers;
    const std::size_t queue = options_.queue;
    const auto maxWait = options_.requestTimeout;
    // httplib takes ownership of the returned queue. queue_ is a borrowed pointer for the
    // callbacks below, which check it for null because it is not set until this factory has run.
    http_.new_task_queue = [this, workers, queue, maxWait] {
        auto* q = new BoundedTaskQueue(workers, queue, kRejectLane, maxWait);
        queue_ = q;
        return q;
    };
    http_.setLimits({options_.requestTimeout, options_.writeTimeout, options_.keepAliveTimeout, 100});
    http_.setOthersWaiting([this] {
        BoundedTaskQueue* q = queue_.load();
        return q && q->waiting() > 0;
    });
    http_.setRejecting([] { return BoundedTaskQueue::rejecting(); });
    // False tells the server that the work was not taken. Without a queue the && stops before the
    // move, so next is left intact.
    http_.setRequeue([this](std::function<void()> next) {
        BoundedTaskQueue* q = queue_.load();
        return q && q->requeue(std::move(next));
    });
    http_.set_payload_max_length(options_.maxBodyBytes);

    if (options_.accessLog)
        log_ = options_.accessLogFile.empty()
                   ? std::make_unique<AccessLog>(options_.accessLogFormat)
                   : std::make_unique<AccessLog>(options_.accessLogFile, options_.accessLogFormat, options_.accessLogMaxBytes);
    // This callback receives only the client and the time taken, so method and path are logged as
    // "-".
    http_.setOnRejected([this](const std::string& client, std::chrono::microseconds took) {
        ++rejected_;
        metrics_.countRejected(took);
        logRequest(client, "-", "-", 503, 29, took);
    });
    metrics_.setQueueDepth([this] {
        BoundedTaskQueue* q = queue_.load();
        return q ? q->waiting() : 0;
    });
    // Path (never the query), status and sizes only: bodies carry signatures.
    http_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                BoundedHttpServer::requestStart());
        // The metric gets the bounded label from routeOf(), while the access log line below keeps
        // the path as requested.
        metrics_.countRequest(routeOf(req.path), res.status, took);
        logRequest(req.remote_addr, req.method, req.path, res.status, res.body.size(), took);
    });

    // The admin listener has two threads of its own, so metrics and health stay reachable while
    // the main workers are all busy.
    admin_.new_task_queue = [] { return new httplib::ThreadPool(2); };
    admin_.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics_.text(), "text/plain; version=0.0.4");
    });
    admin_.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    http_.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    http_.Get("/getconfig/pubvendors", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(dump(json{{"is_request_in_eea_or_unknown", options_.reportEea}}), "application/json");
    });

    // The group captures everything after the prefix, slashes included, and serveCreative() reads
    // it as matches[1].
    http_.Get(R"(/pelworthads/ads/(.+))",
              [this](const httplib::Request& req, httplib::Response& res) { serveCreative(req, res); });

    for (const std::string& pathText : postPaths()) {
        // Points into the static list of postPaths(), so the pointer stays valid for as long as
        // the handler exists.
        const char* path = pathText.c_str();
        std::string route = "/" + pathText;
        http_.Post(route,
                   [this, path](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                       std::optional<std::string> body = BoundedHttpServer::readBody(req, reader, res, options_.maxBodyBytes);
                       // No body means readBody() gave up; the response it was handed is left as
                       // it is.
                       if (!body) return;
                       Answer a = handlePost(path, *body);
                       res.status = a.status;
                       res.set_content(a.body, a.contentType.c_str());
                   });
    }
}

// Every failed check gives the client the same 404; the reason goes only to the server's log.
void ProductServer::serveCreative(const httplib::Request& req, httplib::Response& res) {
    const std::string relative = req.matches[1];
    auto notFound = [&](const std::string& why) {
        logLine("creative refused (" + why + ")");
        res.status = 404;
        res.set_content("Not found", "text/plain");
    };
    if (creativeRoot_.empty()) return notFound("no store folder");
    // The text of the path is checked before it reaches the file system.
    if (!Validation::storePath(relative)) return notFound("bad path");
    // Resolving symlinks and comparing with the canonical store keeps every link inside it.
    std::error_code ec;
    // Resolving also requires the file to exist, so a wrong name ends here as "missing".
    std::filesystem::path resolved = std::filesystem::canonical(creativeRoot_ / relative, ec);
    if (ec) return notFound("missing");
    // Paths are compared by component, not by character. With the root /srv/store, the file
    // /srv/store/a.png uses up the whole root and leaves a.png, so it passes; /srv/store2/a.png
    // already differs at store2, though a plain text prefix would match. Nothing left over means
    // the path is the root itself.
    auto [rootEnd, fileIt] = std::mismatch(creativeRoot_.begin(), creativeRoot_.end(), resolved.begin(), resolved.end());
    if (rootEnd != creativeRoot_.end() || fileIt == resolved.end()) return notFound("outside the store");
    if (!std::filesystem::is_regular_file(resolved, ec)) return notFound("not a file");
    // The size is checked before the buffer is allocated.
    std::uintmax_t size = std::filesystem::file_size(resolved, ec);
    if (ec || size > kMaxCreativeBytes) return notFound("too large");
    std::ifstream in(resolved, std::ios::binary);
    std::string data(static_cast<std::size_t>(size), '\0');
    // Also fails when the file could not be opened or has shrunk since it was measured. An empty
    // file reads zero bytes successfully and is served with an empty body.
    if (!in.read(data.data(), static_cast<std::streamsize>(size))) return notFound("unreadable");
    res.set_content(std::move(data), extensionType(resolved).c_str());
}

// The null account makes answer() identify the caller by the Signature field.
ProductServer::Answer ProductServer::handlePost(std::string_view path, std::string_view body) {
    return answer(nullptr, path, body);
}

// Takes the caller's word for the account: no Signature field is needed or looked at, but project
// ownership is still checked against this account.
ProductServer::Answer ProductServer::answerAs(const Account& account, std::string_view path, std::string_view body) {
    return answer(&account, path, body);
}

ProductServer::Answer ProductServer::answer(const Account* as, std::string_view path, std::string_view body) {
    try {
        auto parsed = FormParser::parse(body);
        if (!parsed) throw Refusal{"malformed form"};
        // References returned by required() and requiredName() depend on this form, which lives
        // until the end of the try block.
        const Fields& f = *parsed;

        std::optional<Account> account;
        if (as) {
            account = *as;
        } else {
            const std::string& signature = required(f, "Signature");
            if (!Validation::printable(signature, 128)) throw Refusal{"malformed signature"};
            const SignatureDigest digest = digestOf(signature);
            account = storage_.accountByDigest(digest);
            // The stored digest is compared once more with CRYPTO_memcmp, whose running time does
            // not depend on where the bytes differ. The null test must come first because the
            // comparison reads the account.
            if (!account || CRYPTO_memcmp(account->digest.data(), digest.data(), digest.size()) != 0)
                throw Refusal{"unknown signature"};
        }

        // The account id is part of the lookup, so a project of another account and one that does
        // not exist end in the same refusal.
        auto ownProject = [&](int64_t id) {
            auto p = storage_.project(account->id, id);
            if (!p) throw Refusal{"project not of this account"};
            return *p;
        };

        Answer answer;
        if (path == "pb/fetchproject.php") {
            ProjectRecord p = ownProject(requiredProjectId(f));
            requiredName(f, "Platform", Validation::platform);
            // Version is optional: absent or empty passes, and only a non-empty malformed value is
            // refused.
            if (const std::string* v = FormParser::find(f, "Version"); v && !v->empty() && !Validation::version(*v))
                throw Refusal{"malformed version"};
            answer.body = dump(json{{"TestAds", p.testAds},
                                    {"ShowAds", p.showAds},
                                    {"ShowCrossPromo", p.showCrossPromo},
                                    {"EnableLog", p.enableLog},
                                    {"CampaignType", p.campaignType},
                                    {"CampaignOverride", p.campaignOverride}});
            answer.contentType = "application/json";
        } else if (path == "pb/fetchadplacements.php") {
            ProjectRecord p = ownProject(requiredProjectId(f));
            const std::string& platform = requiredName(f, "Platform", Validation::platform);
            // Starting from an explicit array makes a project without placements answer
            // {"Data":[]}; a default-constructed json value would be written as null.
            json data = json::array();
            for (const PlacementRow& row : storage_.placements(p.id, platform))
                data.push_back({{"Placement", row.placement}, {"PlacementType", row.placementType}, {"Use", row.use}});
            answer.body = dump(json{{"Data", data}});
            answer.contentType = "application/json";
        } else if (path == "pelworthads/scripts/adconfig.php") {
            ProjectRecord p = ownProject(requiredProjectId(f));
            const std::string& platform = requiredName(f, "Platform", Validation::platform);
            auto config = storage_.intervalConfig(p.id, platform);
            // A missing configuration is refused, unlike an empty list of placements or banners,
            // which is a normal answer.
            if (!config) throw Refusal{"no interval configuration"};
            answer.body = dump(json{{"Interval", config->interval},
                                    {"ImpressionThreshold", config->impressionThreshold},
                                    {"IntervalAfterThreshold", config->intervalAfterThreshold}});
            answer.contentType = "application/json";
        } else if (path == "ah/fetchServerAdIds.php") {
            ProjectRecord p = ownProject(requiredProjectId(f));
            requiredName(f, "Platform", Validation::platform);
            json banners = json::array();
            for (const BannerRow& row : storage_.bannerRows(p.id))
                banners.push_back({{"Platform", row.platform},
                                   {"BannerSize", row.bannerSize},
                                   {"BannerPosition", row.bannerPosition},
                                   {"AdTimer", row.adTimer}});
            json ids = json::array();
            for (const AdIdRow& row : storage_.adIds(p.id))
                ids.push_back({{"Platform", row.platform}, {"Network", row.network}, {"AdKey", row.adKey}});
            // Two JSON documents on two lines. dump() writes without indentation and JSON escapes
            // line breaks inside strings, so the one raw newline is the separator a client can
            // split on.
            answer.body = dump(json{{"Data", banners}}) + "\n" + dump(json{{"Data", ids}});
        } else if (path == "ah/fetchPrivacyURL.php") {
            const std::string& brand = requiredName(f, "Brand", Validation::brand);
            auto urls = storage_.privacyUrls(account->id, brand);
            if (!urls) throw Refusal{"no privacy addresses for the brand"};
            answer.body = dump(json{{"PrivacyPolicy", urls->privacyPolicy}, {"TOS", urls->tos}});
            answer.contentType = "application/json";
        } else if (path == "utilities/fetchBaseURLs.php") {
            const std::string& type = required(f, "UrlType");
            if (!Validation::token(type)) throw Refusal{"malformed UrlType"};
            auto url = storage_.baseUrl(account->id, type);
            // An address stored for the account wins; only the creative type falls back to this
            // server's own address, and other types without an entry are refused.
            if (!url && type == kCreativeUrlType) url = publicUrl();
            if (!url) throw Refusal{"no base address of that type"};
            answer.body = *url;
        } else if (path == "pelworthads/scripts/fetchcpproject.php") {
            ProjectRecord p = ownProject(requiredProjectId(f));
            requiredName(f, "Platform", Validation::platform);
            requiredName(f, "Brand", Validation::brand);
            requiredName(f, "Category", Validation::category);
            json projects = json::array();
            json texts = json::array();
            for (int64_t promoted : storage_.crossPromoted(p.id)) {
                if (!storage_.project(account->id, promoted)) continue; // moved to another account since
                projects.push_back({{"Id", promoted}});
                // The texts belong to the promoted project, not to the one that asked.
                for (const PromoTextRow& row : storage_.promoTexts(promoted))
                    texts.push_back({{"Project", row.project}, {"PromoMessage", row.message}});
            }
            answer.body = dump(json{{"Data", projects}}) + "\n" + dump(json{{"Data", texts}});
        } else if (path == "pelworthads/scripts/fetchcpadurl.php") {
            requiredName(f, "Platform", Validation::platform);
            auto count = Validation::count(required(f, "Count"), 64);
            if (!count) throw Refusal{"malformed Count"};
            json rows = json::array();
            for (int32_t i = 1; i <= *count; ++i) {
                // A Count of 2 reads ProjectId1 and ProjectId2. If one is missing, malformed or of
                // another account, the whole request is refused and the rows gathered so far are
                // dropped.
                ProjectRecord p = ownProject(requiredProjectId(f, "ProjectId" + std::to_string(i)));
                for (const CreativeRow& row : storage_.creatives(p.id))
                    rows.push_back({{"Name", p.name},
                                    {"Project", p.id},
                                    {"AdType", row.adType},
                                    {"FileLink", row.fileLink},
                                    {"DownloadLink", p.downloadLink}});
            }
            answer.body = dump(json{{"Data", rows}});
        } else {
            // Reached when a registered path has no branch above, or when a caller passes a path
            // that is not in postPaths().
            throw Refusal{"unknown path"};
        }
        return answer;
    } catch (const Refusal& r) {
        // Logging refusals is optional, since clients can cause them at will; the faults caught
        // below are logged regardless. Control then falls through to the final return.
        if (options_.logRefusals) logLine("refused " + std::string(path) + ": " + r.cause);
    } catch (const std::exception& e) {
        // A storage fault is ours, not the client's: a 500 lets the game retry later.
        metrics_.countDatabaseError();
        logLine("error on " + std::string(path) + ": " + e.what());
        return Answer{500, "Internal server error"};
    }
    // Each refusal ends here with the same text and status 200, so the client cannot tell an
    // unknown signature from a malformed field.
    return Answer{200, std::string(kErrorAnswer)};
}

} // namespace server

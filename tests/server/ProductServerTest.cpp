#include "server/ProductServer.h"
#include "engine/storage/Files.h"
#include "server/AdminTool.h"
#include "server/SqliteStorage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "TestFolder.h"

namespace server {
namespace {

using json = nlohmann::json;
using Form = std::vector<std::pair<std::string, std::string>>;

std::string encode(const Form& form) {
    std::string out;
    for (const auto& [k, v] : form) {
        if (!out.empty()) out += '&';
        for (const std::string* part : {&k, &v}) {
            for (unsigned char c : *part) {
                static const char* hex = "0123456789ABCDEF";
                if (std::isalnum(c)) out += static_cast<char>(c);
                else out += {'%', hex[c >> 4], hex[c & 15]};
            }
            if (part == &k) out += '=';
        }
    }
    return out;
}

// The demo data behind a real server on 127.0.0.1, plus a second account with a project of its own.
class ProductServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_unique<SqliteStorage>(dir.path() / "server.db");
        std::ostringstream out, err;
        AdminTool admin(*storage, dir.path() / "creatives", out, err);
        ASSERT_EQ(admin.seed(HR_DEMO_DATA), 0) << err.str();
        std::istringstream lines(out.str());
        std::string name;
        lines >> name >> signature;
        ASSERT_EQ(name, "demo");
        out.str("");
        ASSERT_EQ(admin.run({"create-account", "rival"}), 0);
        rivalSignature = out.str().substr(0, out.str().find('\n'));
        ASSERT_EQ(admin.run({"project", "900", "--account", "rival", "--name", "Rival"}), 0);
        ASSERT_EQ(admin.run({"interval", "900", "Google", "60", "2", "90"}), 0);
    }
    void TearDown() override { stop(); }

    void start(ServerOptions options = {}) {
        options.port = 0;
        options.creativeDir = dir.path() / "creatives";
        options.accessLog = false;
        srv = std::make_unique<ProductServer>(*storage, options);
        ASSERT_GT(srv->bind(), 0);
        thread = std::thread([this] { srv->listen(); });
        for (int i = 0; i < 200 && !srv->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void stop() {
        if (srv) srv->stop();
        if (thread.joinable()) thread.join();
    }
    httplib::Result post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", srv->port());
        return client.Post(("/" + path).c_str(), body, "application/x-www-form-urlencoded");
    }
    std::string answer(const std::string& path, const Form& form) {
        auto res = post(path, encode(form));
        return res ? res->body : "no answer: " + httplib::to_string(res.error());
    }
    httplib::Result get(const std::string& path) {
        httplib::Client client("127.0.0.1", srv->port());
        return client.Get(path.c_str());
    }

    test::TestFolder dir;
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<ProductServer> srv;
    std::thread thread;
    std::string signature;
    std::string rivalSignature;
};

// Every path with the fields in the callers' order, and what its answer must hold.
struct PathCase {
    const char* path;
    Form form;
    std::function<void(const std::string&)> check;
};

std::vector<PathCase> pathCases(const std::string& sig) {
    return {
        {"pb/fetchproject.php",
         {{"ProjectId", "37"}, {"Signature", sig}, {"Version", "1.0.0"}, {"Platform", "Google"}},
         [](const std::string& body) {
             json j = json::parse(body);
             EXPECT_EQ(j["ShowAds"], true);
             EXPECT_EQ(j["CampaignOverride"], 3);
         }},
        {"pb/fetchadplacements.php",
         {{"ProjectId", "37"}, {"Signature", sig}, {"Platform", "Google"}},
         [](const std::string& body) {
             json j = json::parse(body);
             ASSERT_EQ(j["Data"].size(), 7u);
             EXPECT_EQ(j["Data"][0], json({{"Placement", "MainMenu"}, {"PlacementType", "Both"}, {"Use", 1}}));
         }},
        {"pelworthads/scripts/adconfig.php",
         {{"ProjectId", "37"}, {"Signature", sig}, {"Platform", "Google"}},
         [](const std::string& body) {
             EXPECT_EQ(json::parse(body), json({{"Interval", 120}, {"ImpressionThreshold", 3}, {"IntervalAfterThreshold", 180}}));
         }},
        {"ah/fetchServerAdIds.php",
         {{"Signature", sig}, {"ProjectId", "37"}, {"Platform", "Google"}},
         [](const std::string& body) {
             auto nl = body.find('\n');
             ASSERT_NE(nl, std::string::npos);
             json banners = json::parse(body.substr(0, nl)), ids = json::parse(body.substr(nl + 1));
             EXPECT_EQ(banners["Data"][0]["Platform"], "Google");
             EXPECT_EQ(banners["Data"][0]["BannerSize"], 4);
             EXPECT_EQ(ids["Data"][0]["Network"], "ISKey");
         }},
        {"ah/fetchPrivacyURL.php",
         {{"Signature", sig}, {"Brand", "Amberfield"}},
         [](const std::string& body) {
             json j = json::parse(body);
             EXPECT_EQ(j["PrivacyPolicy"], "https://pelworth.example/privacy");
             EXPECT_EQ(j["TOS"], "https://pelworth.example/terms");
         }},
        {"utilities/fetchBaseURLs.php",
         {{"Signature", sig}, {"UrlType", "PelworthAds"}},
         [](const std::string& body) { EXPECT_EQ(body.rfind("http://127.0.0.1:", 0), 0u) << body; }},
        {"pelworthads/scripts/fetchcpproject.php",
         {{"ProjectId", "37"}, {"Signature", sig}, {"Platform", "Google"}, {"Brand", "Amberfield"}, {"Category", "Simulation"}},
         [](const std::string& body) {
             auto nl = body.find('\n');
             ASSERT_NE(nl, std::string::npos);
             EXPECT_EQ(json::parse(body.substr(0, nl)), json::parse(R"({"Data":[{"Id":101},{"Id":102},{"Id":103}]})"));
             json texts = json::parse(body.substr(nl + 1));
             ASSERT_EQ(texts["Data"].size(), 4u);
             EXPECT_EQ(texts["Data"][0]["Project"], 101);
         }},
        {"pelworthads/scripts/fetchcpadurl.php",
         {{"ProjectId1", "101"}, {"ProjectId2", "103"}, {"Signature", sig}, {"Platform", "Google"}, {"Count", "2"}},
         [](const std::string& body) {
             EXPECT_EQ(body.find('\n'), std::string::npos);
             json rows = json::parse(body)["Data"];
             ASSERT_EQ(rows.size(), 4u);
             EXPECT_EQ(rows[0], json({{"Name", "Voltbay Tycoon"},
                                      {"Project", 101},
                                      {"AdType", 1},
                                      {"FileLink", "101/icon.png"},
                                      {"DownloadLink", "https://pelworth.example/games/voltbay-tycoon"}}));
             EXPECT_EQ(rows[3]["Project"], 103);
         }},
    };
}

TEST_F(ProductServerTest, EveryPathAnswersInTheFormatItsCallerReads) {
    start();
    for (const PathCase& c : pathCases(signature)) {
        SCOPED_TRACE(c.path);
        std::string body = answer(c.path, c.form);
        ASSERT_EQ(body.find("Sorry"), std::string::npos) << body;
        c.check(body);
    }
}

TEST_F(ProductServerTest, EveryRefusalIsTheSameAnswerWhateverTheCause) {
    start();
    const std::string refusal(ProductServer::kErrorAnswer);
    const Form good{{"ProjectId", "37"}, {"Signature", signature}, {"Version", "1"}, {"Platform", "Google"}};
    auto with = [&](const char* key, std::string value) {
        Form f = good;
        for (auto& [k, v] : f)
            if (k == key) v = value;
        return f;
    };
    const std::pair<const char*, Form> cases[] = {
        {"wrong signature", with("Signature", signature.substr(1) + "0")},
        {"empty signature", with("Signature", "")},
        {"another account's signature", with("Signature", rivalSignature)},
        {"unknown project", with("ProjectId", "4242")},
        {"another account's project", with("ProjectId", "900")},
        {"negative project id", with("ProjectId", "-1")},
        {"project id out of range", with("ProjectId", "2147483648")},
        {"unknown platform", with("Platform", "Windows")},
        {"missing field", Form{{"ProjectId", "37"}, {"Signature", signature}}},
    };
    for (const auto& [why, form] : cases) {
        SCOPED_TRACE(why);
        auto res = post("pb/fetchproject.php", encode(form));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, refusal);
    }
    EXPECT_EQ(post("pb/fetchproject.php", "ProjectId=%zz")->body, refusal) << "broken form";
    EXPECT_EQ(
        answer("pelworthads/scripts/adconfig.php", {{"ProjectId", "900"}, {"Signature", signature}, {"Platform", "Google"}}),
        refusal);
    EXPECT_NE(
        answer("pelworthads/scripts/adconfig.php", {{"ProjectId", "900"}, {"Signature", rivalSignature}, {"Platform", "Google"}}),
        refusal)
        << "its own account reads it";
    EXPECT_EQ(
        answer("pelworthads/scripts/fetchcpadurl.php",
               {{"ProjectId1", "101"}, {"ProjectId2", "900"}, {"Signature", signature}, {"Platform", "Google"}, {"Count", "2"}}),
        refusal)
        << "one foreign project in a creative list refuses the list";
}

TEST_F(ProductServerTest, SqlMetacharactersInAnyFieldAreRefusedAndHarmNothing) {
    start();
    const std::string payloads[] = {"' OR '1'='1", "37; DROP TABLE projects; --", "\" OR 1=1 --", "37' --", "%' ESCAPE '\\"};
    for (const PathCase& c : pathCases(signature)) {
        for (std::size_t field = 0; field < c.form.size(); ++field) {
            for (const std::string& payload : payloads) {
                Form f = c.form;
                f[field].second = payload;
                SCOPED_TRACE(std::string(c.path) + " " + f[field].first + "=" + payload);
                EXPECT_EQ(answer(c.path, f), ProductServer::kErrorAnswer);
            }
        }
    }
    for (const PathCase& c : pathCases(signature)) {
        SCOPED_TRACE(std::string("after: ") + c.path);
        c.check(answer(c.path, c.form)); // every table still there and unchanged
    }
}

TEST_F(ProductServerTest, BodiesOverTheLimitGet413) {
    start();
    auto res = post("pb/fetchproject.php", "ProjectId=37&Pad=" + std::string(65 * 1024, 'a'));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(post("pb/fetchproject.php", encode({{"Pad", std::string(60 * 1024, 'a')}}))->status, 200);
}

// A raw connection to the server that sends nothing: it holds a worker until the read timeout.
int idleConnection(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(ProductServerTest, ABurstBeyondWorkersAndQueueGets503NotAWait) {
    ServerOptions options;
    options.workers = 2;
    options.queue = 2;
    options.requestTimeout = std::chrono::seconds(3);
    start(options);
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) { // 2 busy workers, then 2 queued
        idle.push_back(idleConnection(srv->port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    int unavailable = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {
        auto res = get("/healthz");
        if (res && res->status == 503) ++unavailable;
    }
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(unavailable, 8);
    EXPECT_GE(srv->rejectedCount(), 8u);
    EXPECT_LT(took, std::chrono::seconds(2)) << "refused at once, not after the busy ones";

    for (int fd : idle) ::close(fd);
    bool recovered = false;
    for (int i = 0; i < 100 && !recovered; ++i) {
        auto res = get("/healthz");
        recovered = res && res->status == 200;
        if (!recovered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(recovered);
}

// Sends `bytes` on a fresh connection and reads until the server closes it or `wait` passes.
struct RawExchange {
    std::string received;
    bool closedByServer = false;
};
RawExchange exchange(int port, const std::string& bytes, std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
    RawExchange r;
    int fd = idleConnection(port);
    if (fd < 0) return r;
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        timeval tv{0, 50 * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) r.received.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            r.closedByServer = true;
            break;
        }
    }
    ::close(fd);
    return r;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string chunked(const std::string& body, std::size_t piece) {
    std::string out;
    char size[16];
    for (std::size_t at = 0; at < body.size(); at += piece) {
        std::string part = body.substr(at, piece);
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += size + std::string("\r\n") + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST_F(ProductServerTest, TheBodyLimitIsExactAndARefusedBodyEndsTheConnection) {
    start();
    const std::size_t limit = 64 * 1024;
    auto formOf = [](std::size_t size) {
        std::string body = "ProjectId=37&Pad=";
        return body + std::string(size - body.size(), 'a');
    };
    // The next request on the same connection: answered after an accepted body, never after a
    // refused one (its bytes could be the rest of the refused body).
    const std::string next = "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
    struct Case {
        const char* name;
        std::size_t size;
        bool chunkedBody;
        int status;
    };
    for (const Case& c :
         {Case{"exactly the limit", limit, false, 200}, Case{"one byte over", limit + 1, false, 413},
          Case{"exactly the limit, chunked", limit, true, 200}, Case{"one byte over, chunked", limit + 1, true, 413},
          Case{"far over, chunked", 4 * limit, true, 413}}) {
        SCOPED_TRACE(c.name);
        const std::string body = formOf(c.size);
        std::string head = "POST /pb/fetchproject.php HTTP/1.1\r\nHost: a\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        head += c.chunkedBody ? "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 10000)
                              : "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        RawExchange r = exchange(srv->port(), head + next, std::chrono::milliseconds(c.status == 200 ? 500 : 3000));
        ASSERT_EQ(r.received.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << r.received.substr(0, 200);
        if (c.status == 200) {
            EXPECT_EQ(countOf(r.received, "HTTP/1.1 "), 2u) << "the next request is answered too";
        } else {
            EXPECT_EQ(countOf(r.received, "HTTP/1.1 "), 1u) << r.received;
            EXPECT_TRUE(r.closedByServer);
            EXPECT_NE(r.received.find("Connection: close"), std::string::npos);
        }
    }
}

TEST_F(ProductServerTest, SlowClientsAreCutOffAtTheRequestBoundAndOthersGetAnswers) {
    ServerOptions options;
    options.workers = 2;
    options.queue = 8;
    options.requestTimeout = std::chrono::milliseconds(800);
    start(options);
    // Each client sends a byte every 100 ms: a time-out per read never fires.
    std::atomic<bool> done{false};
    std::vector<std::thread> slow;
    std::atomic<int> cutOff{0};
    for (int i = 0; i < 2; ++i) {
        slow.emplace_back([&, port = srv->port()] {
            int fd = idleConnection(port);
            const std::string head = "GET /healthz HTTP/1.1\r\nX-Slow: " + std::string(1000, 'a');
            // Cut off is any end the server chose: a close, a reset, or an answer (a queued
            // client can get its 503 before the close).
            for (char c : head) {
                if (done) break;
                char b;
                const bool sent = ::send(fd, &c, 1, MSG_NOSIGNAL) == 1;
                const ssize_t got = sent ? ::recv(fd, &b, 1, MSG_DONTWAIT) : -1;
                if (!sent || got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ++cutOff;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            ::close(fd);
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // both workers taken
    const auto begin = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", srv->port());
    client.set_read_timeout(5, 0);
    auto res = client.Get("/healthz");
    const auto took = std::chrono::steady_clock::now() - begin;
    // The second slow client may have waited for a worker, so its bound ends later: give both
    // their time (the trickle itself would last 100 s).
    for (int i = 0; i < 50 && cutOff < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
    for (auto& t : slow) t.join();
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "waited for a worker at most one request bound";
    EXPECT_EQ(cutOff.load(), 2) << "both slow clients were disconnected";
}

TEST_F(ProductServerTest, AConnectionQueuedLongerThanTheRequestBoundGets503) {
    ServerOptions options;
    options.workers = 1;
    options.queue = 4;
    options.requestTimeout = std::chrono::milliseconds(400);
    start(options);
    int first = idleConnection(srv->port()); // holds the worker for one bound
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int second = idleConnection(srv->port()); // queued, then holds it for another
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto begin = std::chrono::steady_clock::now();
    auto res = get("/healthz"); // queued behind both: waits past the bound
    const auto took = std::chrono::steady_clock::now() - begin;
    ::close(first);
    ::close(second);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 503);
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(get("/healthz")->status, 200) << "a fresh one is served";
}

TEST_F(ProductServerTest, AnIdleKeepAliveConnectionGivesItsWorkerUpWhenOthersWait) {
    ServerOptions options;
    options.workers = 1;
    options.keepAliveTimeout = std::chrono::seconds(5);
    start(options);
    httplib::Client idle("127.0.0.1", srv->port());
    idle.set_keep_alive(true);
    ASSERT_TRUE(idle.Get("/healthz"));
    const auto begin = std::chrono::steady_clock::now();
    auto res = get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1000));
    EXPECT_EQ(idle.Get("/healthz")->status, 200) << "the idle client reconnects";
}

TEST_F(ProductServerTest, AConnectFloodIsAnsweredAtOnceNotAfterSynRetries) {
    ServerOptions options;
    options.workers = 1;
    options.queue = 1;
    start(options);
    constexpr int kClients = 300;
    std::vector<int> fds;
    // When the kernel finished each handshake: a full listen queue drops SYNs, and a dropped SYN is
    // retried only after a second. Answer times would also count the machine's load.
    std::vector<std::chrono::steady_clock::duration> connectedAfter(kClients, std::chrono::hours(1));
    const auto begin = std::chrono::steady_clock::now();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(srv->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kClients; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fds.push_back(fd);
    }
    std::vector<bool> sent(kClients, false), done(kClients, false);
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    for (int left = kClients; left > 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(5);) {
        std::vector<pollfd> polls;
        for (int i = 0; i < kClients; ++i)
            if (!done[i]) polls.push_back({fds[i], static_cast<short>(sent[i] ? POLLIN : POLLOUT), 0});
        ::poll(polls.data(), polls.size(), 50);
        for (const pollfd& p : polls) {
            int i = static_cast<int>(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
            if (!sent[i] && (p.revents & POLLOUT)) {
                connectedAfter[i] = std::chrono::steady_clock::now() - begin;
                sent[i] = ::send(p.fd, request.data(), request.size(), MSG_NOSIGNAL) > 0;
            } else if (sent[i] && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[64];
                ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
                if (n < 9 || std::string(buffer, 9) != "HTTP/1.1 ")
                    ADD_FAILURE() << "client " << i << ": " << (n < 0 ? std::strerror(errno) : "closed without an answer");
                done[i] = true;
                --left;
            }
        }
    }
    for (int fd : fds) ::close(fd);
    EXPECT_EQ(std::count(done.begin(), done.end(), false), 0) << "every client got an answer or a close";
    const auto slowest = *std::max_element(connectedAfter.begin(), connectedAfter.end());
    EXPECT_LT(slowest, std::chrono::milliseconds(900)) << "no client waited for a SYN retry";
    EXPECT_GT(srv->rejectedCount(), 0u);
}

TEST_F(ProductServerTest, ABusyPortOrAnAddressNotOfThisHostFailsWithTheReason) {
    start();
    struct Case {
        const char* host;
        int port;
        const char* reason;
    };
    for (const Case& c :
         {Case{"127.0.0.1", srv->port(), "address already in use"}, Case{"192.0.2.1", 0, "cannot assign requested address"},
          Case{"no.such.host.invalid", 0, "unknown address"}}) {
        SCOPED_TRACE(c.host);
        ServerOptions options;
        options.host = c.host;
        options.port = c.port;
        ProductServer second(*storage, options);
        EXPECT_EQ(second.bind(), -1);
        EXPECT_NE(second.bindError().find(c.reason), std::string::npos) << second.bindError();
        EXPECT_NE(second.bindError().find(c.host), std::string::npos) << second.bindError();
    }
    EXPECT_EQ(get("/healthz")->status, 200) << "the first server keeps its port";
}

TEST_F(ProductServerTest, AccessLogLinesHoldTheRequestsFieldsAndNeverTheBody) {
    for (AccessLog::Format format : {AccessLog::Format::Json, AccessLog::Format::Text}) {
        SCOPED_TRACE(format == AccessLog::Format::Json ? "json" : "text");
        const auto file = dir.path() / "access.log";
        std::filesystem::remove(file);
        ServerOptions options;
        start(options); // the fixture turns the log off; restart with one
        stop();
        options.port = 0;
        options.creativeDir = dir.path() / "creatives";
        options.accessLogFile = file;
        options.accessLogFormat = format;
        srv = std::make_unique<ProductServer>(*storage, options);
        ASSERT_GT(srv->bind(), 0);
        thread = std::thread([this] { srv->listen(); });
        for (int i = 0; i < 200 && !srv->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

        const auto before = std::chrono::system_clock::now();
        const std::string body = answer("pb/fetchproject.php",
                                        {{"ProjectId", "37"}, {"Signature", signature}, {"Platform", "Google"}});
        ASSERT_EQ(get("/healthz?Signature=" + signature)->status, 200);
        ASSERT_EQ(get("/pelworthads/ads/101/missing.png")->status, 404);
        stop();

        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 3u);
        // A line is written once its answer is out, so the client's next request may log first.
        auto rank = [](const std::string& line) {
            return line.find("/pb/fetchproject.php") != std::string::npos ? 0
                   : line.find("/healthz") != std::string::npos           ? 1
                                                                          : 2;
        };
        std::sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        const std::string all = lines[0] + lines[1] + lines[2];
        EXPECT_EQ(all.find(signature), std::string::npos) << "no body, no query";
        if (format == AccessLog::Format::Json) {
            json first = json::parse(lines[0]);
            EXPECT_EQ(first["client"], "127.0.0.1");
            EXPECT_EQ(first["method"], "POST");
            EXPECT_EQ(first["path"], "/pb/fetchproject.php");
            EXPECT_EQ(first["status"], 200);
            EXPECT_EQ(first["bytes"], body.size());
            EXPECT_GE(first["latency_ms"].get<double>(), 0.0);
            EXPECT_LT(first["latency_ms"].get<double>(), 5000.0);
            const std::string time = first["time"];
            EXPECT_EQ(time.size(), 24u) << time; // 2026-12-24T19:58:01.123Z
            EXPECT_EQ(time.back(), 'Z');
            std::time_t t = std::chrono::system_clock::to_time_t(before);
            char year[8];
            std::strftime(year, sizeof year, "%Y", std::gmtime(&t));
            EXPECT_EQ(time.substr(0, 4), year);
            EXPECT_EQ(json::parse(lines[1])["path"], "/healthz");
            EXPECT_EQ(json::parse(lines[2])["status"], 404);
        } else {
            std::istringstream fields(lines[0]);
            std::string time, client, method, path, status, bytes, latency;
            fields >> time >> client >> method >> path >> status >> bytes >> latency;
            EXPECT_EQ(time.back(), 'Z');
            EXPECT_EQ(client, "127.0.0.1");
            EXPECT_EQ(method + " " + path + " " + status, "POST /pb/fetchproject.php 200");
            EXPECT_EQ(bytes, std::to_string(body.size()));
            EXPECT_EQ(latency.substr(latency.size() - 2), "ms");
        }
    }
}

TEST_F(ProductServerTest, AccessLogRotatesAtItsSizeCap) {
    const auto file = dir.path() / "access.log";
    AccessLog log(file, AccessLog::Format::Text, 1000);
    AccessLog::Entry e{std::chrono::system_clock::now(), "127.0.0.1", "GET", "/healthz", 200, 2, std::chrono::microseconds(80)};
    for (int i = 0; i < 40; ++i) log.write(e);
    EXPECT_LE(std::filesystem::file_size(file), 1000u);
    EXPECT_LE(std::filesystem::file_size(file.string() + ".1"), 1000u);
    EXPECT_GT(std::filesystem::file_size(file), 0u);
}

TEST_F(ProductServerTest, MetricsCountAKnownMixOf200And413And503) {
    ServerOptions options;
    options.workers = 1;
    options.queue = 1;
    options.adminPort = 0;
    start(options);
    ASSERT_GT(srv->adminPort(), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(get("/healthz")->status, 200);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(post("pb/fetchproject.php", std::string(70 * 1024, 'a'))->status, 413);
    // The one worker and the one queue place taken: the next ones are refused.
    int held[2];
    for (int& fd : held) {
        fd = idleConnection(srv->port());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(get("/healthz")->status, 503);

    httplib::Client admin("127.0.0.1", srv->adminPort());
    auto res = admin.Get("/metrics"); // while one connection is queued
    for (int fd : held) ::close(fd);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const std::string& m = res->body;
    for (const char* line : {"hashroom_requests_total{path=\"/healthz\",status=\"200\"} 3\n",
                             "hashroom_requests_total{path=\"/pb/fetchproject.php\",status=\"413\"} 2\n",
                             "hashroom_requests_total{path=\"-\",status=\"503\"} 4\n", "hashroom_body_too_large_total 2\n",
                             "hashroom_overflow_rejected_total 4\n", "hashroom_request_duration_seconds_count 9\n",
                             "hashroom_request_duration_seconds_bucket{le=\"+Inf\"} 9\n", "hashroom_queue_depth 1\n",
                             "hashroom_database_errors_total 0\n", "# TYPE hashroom_request_duration_seconds histogram\n"})
        EXPECT_NE(m.find(line), std::string::npos) << line << "\n" << m;
    for (int i = 0; i < 100 && get("/healthz")->status != 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(get("/metrics")->status, 404) << "not on the public port";
}

TEST_F(ProductServerTest, AdminShowPrintsExactlyWhatTheGamesEndpointsAnswer) {
    start();
    std::ostringstream out, err;
    AdminTool admin(*storage, dir.path() / "creatives", out, err);
    ASSERT_EQ(admin.run({"show", "37", "--json"}), 0) << err.str();
    json shown = json::parse(out.str());
    EXPECT_EQ(shown["account"], "demo");
    ASSERT_GE(shown["answers"].size(), 12u);
    std::set<std::string> paths;
    for (const json& a : shown["answers"]) {
        Form form;
        for (auto& [k, v] : a["form"].items()) form.emplace_back(k, v.get<std::string>());
        form.emplace_back("Signature", signature);
        SCOPED_TRACE(a["path"].get<std::string>() + " " + a["form"].dump());
        auto res = post(a["path"].get<std::string>(), encode(form));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, a["status"].get<int>());
        EXPECT_EQ(res->body, a["body"].get<std::string>());
        paths.insert(a["path"].get<std::string>());
    }
    for (const char* path :
         {"pb/fetchproject.php", "pb/fetchadplacements.php", "pelworthads/scripts/adconfig.php", "ah/fetchServerAdIds.php",
          "ah/fetchPrivacyURL.php", "pelworthads/scripts/fetchcpproject.php", "pelworthads/scripts/fetchcpadurl.php"})
        EXPECT_EQ(paths.count(path), 1u) << path;

    out.str("");
    ASSERT_EQ(admin.run({"show", "37"}), 0);
    EXPECT_NE(out.str().find("== pb/fetchadplacements.php  (ProjectId=37 Platform=Apple)"), std::string::npos) << out.str();
}

TEST_F(ProductServerTest, AdminListsAndDeletesEveryKindOfRow) {
    start();
    std::ostringstream out, err;
    AdminTool admin(*storage, dir.path() / "creatives", out, err);
    auto listed = [&](std::vector<std::string> args) {
        out.str("");
        args.insert(args.begin(), {"list"});
        args.push_back("--json");
        EXPECT_EQ(admin.run(args), 0) << err.str();
        return json::parse(out.str());
    };
    json accounts = listed({"accounts"});
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]["name"], "demo");
    EXPECT_EQ(accounts[1], json({{"id", accounts[1]["id"]}, {"name", "rival"}, {"projects", 1}}));
    EXPECT_EQ(listed({"projects"}).size(), 5u);
    EXPECT_EQ(listed({"placements", "37"}).size(), listed({"placements"}).size() - 0u);
    json creatives = listed({"creatives", "101"});
    ASSERT_FALSE(creatives.empty());
    EXPECT_EQ(creatives[0]["file_link"], "101/icon.png");
    EXPECT_NE(creatives[0]["bytes"], "missing");
    out.str("");
    ASSERT_EQ(admin.run({"list", "projects"}), 0);
    EXPECT_EQ(out.str().rfind("id   account  name", 0), 0u) << out.str();

    auto googlePlacements = [&] {
        return json::parse(answer("pb/fetchadplacements.php",
                                  {{"ProjectId", "37"}, {"Signature", signature}, {"Platform", "Google"}}))["Data"]
            .size();
    };
    const std::size_t placementsBefore = googlePlacements();
    struct Case {
        std::vector<std::string> args;
        std::function<bool()> gone;
    };
    const Case cases[] = {
        {{"delete", "placement", "37", "Google", "MainMenu"}, [&] { return googlePlacements() == placementsBefore - 1; }},
        {{"remove", "interval", "37", "Google"}, [&] { return !storage->intervalConfig(37, "Google"); }},
        {{"delete", "banner", "37", "Google"},
         [&] {
             for (const BannerRow& b : storage->bannerRows(37))
                 if (b.platform == "Google") return false;
             return true;
         }},
        {{"delete", "ad-id", "37", "Google", "ISKey"},
         [&] {
             for (const AdIdRow& r : storage->adIds(37))
                 if (r.platform == "Google" && r.network == "ISKey") return false;
             return true;
         }},
        {{"delete", "privacy", "demo", "Amberfield"},
         [&] {
             return answer("ah/fetchPrivacyURL.php", {{"Signature", signature}, {"Brand", "Amberfield"}}) ==
                    ProductServer::kErrorAnswer;
         }},
        {{"delete", "creative", "101", "1", "101/icon.png"},
         [&] {
             return listed({"creatives", "101"}).size() + 1 == creatives.size();
         }},
        {{"delete", "promo-texts", "101"}, [&] { return storage->promoTexts(101).empty(); }},
        {{"delete", "project", "103"},
         [&] {
             return !storage->projectAnyOwner(103) && storage->crossPromoted(37) == std::vector<int64_t>{101, 102};
         }},
        {{"delete", "cross-promo", "37"}, [&] { return storage->crossPromoted(37).empty(); }},
        {{"delete", "project", "900"}, [&] { return !storage->projectAnyOwner(900); }},
        {{"delete", "account", "rival"}, [&] { return !storage->accountByName("rival"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(admin.run(c.args), 0) << err.str();
        EXPECT_TRUE(c.gone());
        err.str("");
        EXPECT_EQ(admin.run(c.args), c.args[1] == "cross-promo" || c.args[1] == "promo-texts" ? 0 : 1) << "twice";
    }

    const std::pair<std::vector<std::string>, std::string> refusals[] = {
        {{"delete", "account", "demo"}, "account demo still has projects 37, 101, 102; delete them first"},
        {{"delete", "gadget", "1"}, "delete needs one of: account, project, placement"},
        {{"list", "gadgets"}, "list needs one of: accounts, projects, placements, creatives"},
        {{"delete", "banner", "37", "Windows"}, "unknown platform \"Windows\"; allowed: Google, Apple, Amazon, UDP"},
        {{"show", "4242"}, "no project 4242"},
    };
    for (const auto& [args, message] : refusals) {
        SCOPED_TRACE(message);
        err.str("");
        EXPECT_EQ(admin.run(args), 1);
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
    EXPECT_TRUE(storage->accountByName("demo"));
}

TEST_F(ProductServerTest, CreativeGetsStayInsideTheStore) {
    std::ofstream(dir.path() / "secret.txt") << "outside";
    std::filesystem::create_symlink(dir.path() / "secret.txt", dir.path() / "creatives" / "101" / "link.png");
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "creatives" / "up");
    start();

    auto ok = get("/pelworthads/ads/101/icon.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->get_header_value("Content-Type"), "image/png");
    std::ifstream original(std::string(HR_DEMO_DATA).substr(0, std::string(HR_DEMO_DATA).rfind('/')) + "/creatives/101/icon.png",
                           std::ios::binary);
    EXPECT_EQ(ok->body, std::string(std::istreambuf_iterator<char>(original), {}));

    for (const char* path :
         {"/pelworthads/ads/../server.db", "/pelworthads/ads/%2e%2e/server.db", "/pelworthads/ads/101/%2E%2E/%2E%2E/server.db",
          "/pelworthads/ads//etc/passwd", "/pelworthads/ads/101/link.png", "/pelworthads/ads/up/secret.txt",
          "/pelworthads/ads/up/server.db", "/pelworthads/ads/101", "/pelworthads/ads/101/missing.png"}) {
        SCOPED_TRACE(path);
        auto res = get(path);
        ASSERT_TRUE(res);
        EXPECT_NE(res->status, 200);
        EXPECT_EQ(res->body.find("outside"), std::string::npos);
        EXPECT_EQ(res->body.find("SQLite"), std::string::npos);
    }
}

TEST_F(ProductServerTest, SignaturesAreKeptOnlyAsDigestsAndNeverLogged) {
    ServerOptions options;
    start(options);
    srv->stop();
    thread.join();
    options.accessLog = true;
    options.port = 0;
    options.creativeDir = dir.path() / "creatives";
    srv = std::make_unique<ProductServer>(*storage, options);
    ASSERT_GT(srv->bind(), 0);
    thread = std::thread([this] { srv->listen(); });
    for (int i = 0; i < 200 && !srv->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ::testing::internal::CaptureStderr();
    answer("pb/fetchproject.php", {{"ProjectId", "37"}, {"Signature", signature}, {"Platform", "Google"}});
    answer("pb/fetchproject.php", {{"ProjectId", "900"}, {"Signature", signature}, {"Platform", "Google"}});
    answer("pb/fetchproject.php", {{"ProjectId", "37"}, {"Signature", signature + "x"}, {"Platform", "Google"}});
    stop();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("POST /pb/fetchproject.php 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(signature), std::string::npos) << log;

    storage.reset(); // close, checkpoint the WAL
    for (const char* file : {"server.db", "server.db-wal"}) {
        std::ifstream in(dir.path() / file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(signature), std::string::npos) << file;
    }
}

TEST_F(ProductServerTest, HealthAndRegionEndpoints) {
    for (bool eea : {false, true}) {
        SCOPED_TRACE(eea ? "EEA" : "outside");
        ServerOptions options;
        options.reportEea = eea;
        start(options);
        EXPECT_EQ(get("/healthz")->body, "ok");
        EXPECT_EQ(json::parse(get("/getconfig/pubvendors")->body), json({{"is_request_in_eea_or_unknown", eea}}));
        stop();
    }
}

TEST(AdminTool, ABadDataFileWritesNothingAndAccountsAreUnique) {
    test::TestFolder dir;
    SqliteStorage storage(dir.path() / "server.db");
    std::ostringstream out, err;
    AdminTool admin(storage, dir.path() / "creatives", out, err);
    const auto file = dir.path() / "bad.json";
    std::ofstream(file) << R"({"accounts":[{"name":"studio","projects":[
        {"id":1,"name":"Fine"},
        {"id":2,"name":"Broken","placements":{"Google":[{"Placement":"Nowhere","PlacementType":"Both","Use":1}]}}]}]})";
    EXPECT_EQ(admin.seed(file), 1);
    EXPECT_NE(err.str().find("Nowhere"), std::string::npos) << err.str();
    EXPECT_FALSE(storage.accountByName("studio")) << "validated whole before writing";
    EXPECT_FALSE(storage.projectAnyOwner(1));
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(admin.run({"create-account", "studio"}), 0);
    EXPECT_EQ(out.str().size(), 41u) << "the signature once, with a newline";
    EXPECT_EQ(admin.run({"create-account", "studio"}), 1);
    EXPECT_EQ(admin.run({"project", "5", "--account", "studio", "--brand", "Nope"}), 1);
    EXPECT_EQ(admin.run({"creative", "5", "1", "../x.png"}), 1);
}

TEST(AdminTool, AFailedCreativeCopyKeepsTheLiveFileAndAddsNoRow) {
    test::TestFolder dir;
    SqliteStorage storage(dir.path() / "server.db");
    std::ostringstream out, err;
    AdminTool admin(storage, dir.path() / "creatives", out, err);
    ASSERT_EQ(admin.run({"create-account", "studio"}), 0);
    ASSERT_EQ(admin.run({"project", "5", "--account", "studio"}), 0);
    std::ofstream(dir.path() / "v1.png") << "first version";
    std::ofstream(dir.path() / "v2.png") << "second version, longer";
    ASSERT_EQ(admin.run({"creative", "5", "1", "5/icon.png", (dir.path() / "v1.png").string()}), 0);
    auto served = [&](const char* link) {
        std::ifstream in(dir.path() / "creatives" / link);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(missing)");
    };

    // A disk that fails while the new bytes are written (here: at the sync).
    engine::setFileSyncFunction([](int) {
        errno = ENOSPC;
        return -1;
    });
    const int replaced = admin.run({"creative", "5", "1", "5/icon.png", (dir.path() / "v2.png").string()});
    const int added = admin.run({"creative", "5", "2", "5/banner.png", (dir.path() / "v2.png").string()});
    engine::setFileSyncFunction(nullptr);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(added, 1);
    EXPECT_NE(err.str().find("5/icon.png"), std::string::npos) << err.str();
    EXPECT_EQ(served("5/icon.png"), "first version") << "the live file is untouched";
    EXPECT_EQ(served("5/banner.png"), "(missing)") << "no empty file is left to serve";
    EXPECT_EQ(storage.creatives(5).size(), 1u) << "no row for the failed copy";
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "creatives" / "5"))
        EXPECT_EQ(entry.path().filename(), "icon.png") << "no temp file left";

    EXPECT_EQ(admin.run({"creative", "5", "1", "5/icon.png", (dir.path() / "v2.png").string()}), 0);
    EXPECT_EQ(served("5/icon.png"), "second version, longer");
    EXPECT_EQ(admin.run({"creative", "5", "1", "5/x.png", (dir.path() / "missing.png").string()}), 1);
    EXPECT_NE(err.str().find("missing.png"), std::string::npos);
}

} // namespace
} // namespace server

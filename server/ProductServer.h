#pragma once
// The studio's product server: answers the game's form POSTs with each project's settings,
// placements, interval-ad timing, ad ids, privacy and base addresses and cross-promotion data,
// and serves the creative store's files by GET.
//
// Every refusal (unknown or wrong signature, another account's project, a malformed or missing
// field) gets the same answer, kErrorAnswer with status 200, which the game reads as a server
// refusal; nothing in it tells the causes apart. Signatures are compared as SHA-256 digests and
// never written to a log line or an answer.

#include "server/AccessLog.h"
#include "server/BoundedHttpServer.h"
#include "server/ServerMetrics.h"
#include "server/Storage.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port
    std::size_t workers = 8;
    std::size_t queue = 64; // connections waiting for a worker before 503
    std::size_t maxBodyBytes = 64 * 1024;
    std::chrono::milliseconds requestTimeout{5000}; // whole head and body of one request
    std::chrono::milliseconds writeTimeout{5000};   // each write of an answer
    std::chrono::milliseconds keepAliveTimeout{2000};
    std::filesystem::path creativeDir; // the creative store's folder
    std::string publicUrl;             // "" = "http://<host>:<port>/"
    bool reportEea = false;            // region "/getconfig/pubvendors" reports
    bool accessLog = true;
    std::filesystem::path accessLogFile; // "" = stderr
    AccessLog::Format accessLogFormat = AccessLog::Format::Text;
    std::uintmax_t accessLogMaxBytes = std::uintmax_t{100} << 20; // then rotated to "<file>.1"
    std::string adminHost = "127.0.0.1";                          // GET /metrics
    int adminPort = -1;                                           // -1: no admin listener, 0: any free port
    bool logRefusals = true;                                      // one line per refused request, with the cause
};

class ProductServer {
public:
    /// The one refusal text; the game's error-word check recognises it.
    static constexpr std::string_view kErrorAnswer = "Sorry, invalid request.";
    /// The base-address type of the creative store.
    static constexpr std::string_view kCreativeUrlType = "PelworthAds";

    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain; charset=utf-8";
    };

    ProductServer(Storage& storage, ServerOptions options);
    ~ProductServer();
    ProductServer(const ProductServer&) = delete;
    ProductServer& operator=(const ProductServer&) = delete;

    /// Binds the listening socket; the bound port, or -1 with the reason in bindError().
    int bind();
    const std::string& bindError() const { return bindError_; }
    /// Serves until stop(); call after bind().
    bool listen();
    /// Ends listen() from any thread.
    void stop();
    bool isRunning() const;
    int port() const { return port_; }
    /// The admin listener's port, or -1.
    int adminPort() const { return adminPort_; }
    ServerMetrics& metrics() { return metrics_; }
    /// The game-facing HTTP server, for adding routes before listen().
    httplib::Server& gameRoutes() { return http_; }
    /// Connections answered 503 so far.
    std::size_t rejectedCount() const;

    /// Answers a form POST to `path` (without the leading "/"); what the HTTP route calls.
    Answer handlePost(std::string_view path, std::string_view body);
    /// The answer `account` gets to a form POST, with no signature checked; for administration
    /// tools that show what the game receives.
    Answer answerAs(const Account& account, std::string_view path, std::string_view body);
    /// The paths of the game's form POSTs, without the leading "/".
    static const std::vector<std::string>& postPaths();
    /// SHA-256 of a signature.
    static SignatureDigest digestOf(std::string_view signature);
    /// A new random signature (40 hex characters).
    static std::string newSignature();

private:
    void installRoutes();
    Answer answer(const Account* as, std::string_view path, std::string_view body);
    void serveCreative(const httplib::Request& req, httplib::Response& res);
    std::string publicUrl() const;

    Storage& storage_;
    ServerOptions options_;
    void logRequest(const std::string& client, const std::string& method, const std::string& path, int status, std::size_t bytes,
                    std::chrono::microseconds latency);

    BoundedHttpServer http_;
    BoundedHttpServer admin_;
    std::thread adminThread_;
    int adminPort_ = -1;
    std::unique_ptr<AccessLog> log_;
    ServerMetrics metrics_;
    std::atomic<class BoundedTaskQueue*> queue_{nullptr};
    std::string bindError_;
    std::atomic<std::size_t> rejected_{0};
    std::filesystem::path creativeRoot_; // canonical
    int port_ = -1;
};

} // namespace server

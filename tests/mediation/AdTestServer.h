#pragma once
// A real HTTP server on 127.0.0.1 (random free port) standing in for the product server and the
// ad service's EEA status endpoint. Each path answers what the test sets; requests are counted.

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace mediation::test {

class AdTestServer {
public:
    static constexpr const char* kAdIds = "/ah/fetchServerAdIds.php";
    static constexpr const char* kPrivacy = "/ah/fetchPrivacyURL.php";
    static constexpr const char* kRegion = "/getconfig/pubvendors";

    AdTestServer();
    ~AdTestServer();
    AdTestServer(const AdTestServer&) = delete;
    AdTestServer& operator=(const AdTestServer&) = delete;

    /// "http://127.0.0.1:<port>" (no trailing slash).
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// What `path` answers from now on.
    void answer(const std::string& path, std::string body, int status = 200);
    /// How many requests reached `path`.
    int hits(const std::string& path);
    /// The last request body `path` received.
    std::string lastBody(const std::string& path);

    /// A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    struct Answer {
        std::string body;
        int status = 200;
    };
    void handle(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> bodies_;
};

} // namespace mediation::test

#pragma once
// A real HTTP server on 127.0.0.1 (random free port) whose answers the test sets per path; any
// GET under /pelworthads/ads/ that has no answer of its own gets the creative bytes set last, so
// what the cache does with a link cannot lean on the server refusing it.

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace crosspromo::test {

class CannedServer {
public:
    CannedServer();
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    /// "http://127.0.0.1:<port>/".
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void answer(const std::string& path, std::string body, int status = 200);
    /// What every other creative GET answers.
    void anyCreative(std::string body);
    int hits(const std::string& path);
    int creativeHits();

private:
    void handle(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, int>> answers_;
    std::map<std::string, int> hits_;
    std::string creative_;
    int creativeHits_ = 0;
};

} // namespace crosspromo::test

/*
 * Answers HTTP requests on a background thread from tables that the test fills in, and counts what
 * was asked for. Every GET and POST goes through one handler, which tries the exact path first,
 * then the shared creative bytes, then gives 404. The test thread and the server's threads share
 * the tables, so each access takes the same mutex and answers may change while the server runs.
 */
#include "CannedServer.h"

#include <stdexcept>

namespace crosspromo::test {

CannedServer::CannedServer() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_.Post(".*", handler);
    server_.Get(".*", handler);
    // Binding happens before the thread starts, so port_ is fixed by the time base() can be
    // called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server could not bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

CannedServer::~CannedServer() {
    // Stopping makes the listen call return; without it the join would wait forever.
    server_.stop();
    thread_.join();
}

void CannedServer::handle(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so a request that ends in 404 is a hit too.
    ++hits_[req.path];
    auto it = answers_.find(req.path);
    if (it != answers_.end()) {
        res.status = it->second.second;
        res.set_content(it->second.first, "application/octet-stream");
        return;
    }
    // Empty creative bytes mean none were set, and the request falls through to the 404.
    if (req.method == "GET" && req.path.rfind("/pelworthads/ads/", 0) == 0 && !creative_.empty()) {
        ++creativeHits_;
        res.set_content(creative_, "application/octet-stream");
        return;
    }
    res.status = 404;
    res.set_content("not found", "text/plain");
}

void CannedServer::answer(const std::string& path, std::string body, int status) {
    std::lock_guard lock(mutex_);
    answers_[path] = {std::move(body), status};
}

void CannedServer::anyCreative(std::string body) {
    std::lock_guard lock(mutex_);
    creative_ = std::move(body);
}

int CannedServer::hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
}

int CannedServer::creativeHits() {
    std::lock_guard lock(mutex_);
    return creativeHits_;
}

} // namespace crosspromo::test

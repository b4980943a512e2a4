/*
 * Runs a small HTTP server on a loopback port in a thread of its own. A test stores a reply for a
 * path with answer(); handle() counts each request, keeps its body and sends that reply, or 404 if
 * the path has none. The maps are used by server and test threads alike, so they are touched only
 * under mutex_.
 */
#include "AdTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace mediation::test {

AdTestServer::AdTestServer() {
    // One request per connection, so no idle connection is kept open to delay the shutdown.
    server_.set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_.Post(".*", handler);
    server_.Get(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server could not bind");
    // The port is bound before the thread starts, and the constructor returns only once the server
    // is running.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

AdTestServer::~AdTestServer() {
    // Stopping ends the listen call, so the join can finish; destroying a joinable thread would
    // end the program.
    server_.stop();
    thread_.join();
}

void AdTestServer::handle(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests answered with 404 count too.
    ++hits_[req.path];
    bodies_[req.path] = req.body;
    auto it = answers_.find(req.path);
    if (it == answers_.end()) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    res.status = it->second.status;
    res.set_content(it->second.body, "application/octet-stream");
}

void AdTestServer::answer(const std::string& path, std::string body, int status) {
    std::lock_guard lock(mutex_);
    answers_[path] = {std::move(body), status};
}

int AdTestServer::hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A path not asked for yet gives 0, as operator[] adds an empty entry; that is a write, so the
    // lock is needed here too.
    return hits_[path];
}

std::string AdTestServer::lastBody(const std::string& path) {
    std::lock_guard lock(mutex_);
    return bodies_[path];
}

// Binding to port 0 lets the system choose a free port, getsockname reads it back, and closing the
// socket leaves it without a listener.
int AdTestServer::closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace mediation::test

/*
 * Runs a small HTTP server on a thread of its own, with routes that answer well, fail, redirect,
 * stall or never end. The constructor registers the routes, binds a free port on the loopback
 * address and returns once the server is running; url() builds addresses from that port. Handlers
 * and test threads share the request list, the redirect target and the release flag, with a mutex
 * around the first two. The destructor first releases the handlers that wait, then stops the
 * server and joins its thread.
 */
#include "LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace engine::test {

namespace {
// The server compresses text answers for clients that accept it; sizes and broken encodings
// must reach the client as written.
constexpr const char* kOpaque = "application/octet-stream";
} // namespace

LocalServer::LocalServer() {
    server_.set_keep_alive_max_count(1); // no idle connections to wait for at stop()
    // Before the handler runs, so a request is on record before its answer leaves.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(mutex_);
        // The path comes without the query, so a request for /text?x=1 is recorded as GET /text.
        received_.push_back(req.method + " " + req.path);
        // Unhandled lets the request go on to its normal route; this hook just records it.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Shared by GET and POST. The digits in the path become the status, so /redirect/307 answers
    // 307, and the pattern lets nothing but digits reach stoi.
    auto redirect = [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.status = std::stoi(req.matches[1]);
        res.set_header("Location", redirectTarget_);
    };
    server_.Get(R"(/redirect/(\d+))", redirect);
    server_.Post(R"(/redirect/(\d+))", redirect);
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) { res.set_content(binaryBody(), kOpaque); });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("body of " + std::string(req.matches[1]), "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        // 2 << 20 is 2097152 bytes, sent with a known length.
        res.set_content(std::string(std::size_t{2} << 20, 'x'), kOpaque);
    });
    server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(kOpaque, [this](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(64 * 1024, 'y');
            // The provider is called again as long as it returns true. Chunks are 65536 bytes, so
            // 16 of them make exactly 1 MiB and the 17th passes that limit. A failed write, as
            // when the client hangs up, ends the answer, and so does the release.
            return !isReleased_ && sink.write(chunk.data(), chunk.size());
        });
    });
    server_.Get("/badgzip", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content("this is not gzip at all", kOpaque);
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
            // Written before the wait, so the client sees an answer that began and then went
            // silent.
            sink.write("partial", 7);
            std::unique_lock lock(mutex_);
            // The predicate covers a release that came before this point: the wait then returns at
            // once instead of missing the notification.
            released_.wait(lock, [this] { return isReleased_.load(); });
            return false;
        });
    });
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(kOpaque, [this](std::size_t, httplib::DataSink& sink) {
            std::unique_lock lock(mutex_);
            // True means released, and the answer ends. After 200 ms without a release it is false
            // and one more byte goes out.
            if (released_.wait_for(lock, std::chrono::milliseconds(200), [this] { return isReleased_.load(); })) return false;
            return sink.write("t", 1);
        });
    });
    // The system picks a free port, so several servers can run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server could not bind");
    // This call blocks while the server runs, hence the thread. Routes and port are set up before
    // it starts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and leave join() waiting forever.
    while (!server_.is_running()) std::this_thread::yield();
}

LocalServer::~LocalServer() {
    // Has to come first: a handler still waiting in /stall would keep the server from finishing,
    // and join() would hang.
    release();
    server_.stop();
    thread_.join();
}

std::string LocalServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void LocalServer::release() {
    {
        std::lock_guard lock(mutex_);
        // Changed under the mutex so that the change cannot fall between a handler's check of the
        // flag and its going to sleep, where the notification would be lost.
        isReleased_ = true;
    }
    // Several stalled or trickling answers may be waiting, so all of them are woken.
    released_.notify_all();
}

void LocalServer::setRedirectTarget(std::string target) {
    std::lock_guard lock(mutex_);
    redirectTarget_ = std::move(target);
}

std::vector<std::string> LocalServer::received() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, which the caller can read while handlers add further
    // entries.
    return received_;
}

std::string LocalServer::binaryBody() {
    // The length 8 is given because the literal contains zero bytes, and without it the string
    // would end at the first one. With the 256 byte values added, the body has 264 bytes.
    std::string body("\x00\x01\xff\x00PNG\x00", 8);
    for (int i = 0; i < 256; ++i) body += static_cast<char>(i);
    return body;
}

int LocalServer::closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname() then writes the chosen one back into
    // addr, in network byte order.
    addr.sin_port = 0;
    socklen_t length = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd); // bound but never listening, and now closed: connecting is refused
    return ntohs(addr.sin_port);
}

} // namespace engine::test

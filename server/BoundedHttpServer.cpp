#include "server/BoundedHttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool tlCloseAfterAnswer = false;
thread_local Clock::time_point tlRequestStart;

int millisUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

/// Waits up to `ms` for `events`; true when ready.
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

std::string peerAddress(int fd, int* port = nullptr) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    char host[NI_MAXHOST] = {};
    char serv[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    if (port) *port = std::atoi(serv);
    return host;
}

// A socket stream whose reads share one deadline per request instead of a time-out per read.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, std::chrono::milliseconds writeTimeout) : fd_(fd), writeTimeout_(writeTimeout) {}

    void startRequest(Clock::time_point deadline) {
        deadline_ = deadline;
        expired_ = false;
    }
    bool expired() const { return expired_; }

    /// Waits for the first byte of the next request: true when one is there. Gives up after
    /// `idle`, when the peer closed, or when `stop` says so once the connection has been quiet
    /// for `grace`: a client that sends its next request at once never meets a close racing it.
    bool waitForRequest(std::chrono::milliseconds idle, const std::function<bool()>& stop,
                        std::chrono::milliseconds grace = std::chrono::milliseconds(0)) {
        if (begin_ < end_) return true;
        const auto since = Clock::now();
        const auto until = since + idle;
        for (;;) {
            if (stop && Clock::now() - since >= grace && stop()) return false;
            int slice = std::min(millisUntil(until), 10);
            if (waitFor(fd_, POLLIN, slice)) return fill(true) > 0;
            if (Clock::now() >= until) return false;
        }
    }

    bool is_readable() const override { return begin_ < end_ || waitFor(fd_, POLLIN, millisUntil(deadline_)); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, static_cast<int>(writeTimeout_.count())); }

    ssize_t read(char* ptr, size_t size) override {
        if (begin_ == end_ && fill(false) <= 0) return -1;
        std::size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (expired_) return -1; // nothing is answered to a request that ran out of time
        for (;;) {
            if (!waitFor(fd_, POLLOUT, static_cast<int>(writeTimeout_.count()))) return -1;
            ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = peerAddress(fd_, &port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        char host[NI_MAXHOST] = {};
        char serv[NI_MAXSERV] = {};
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
            ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }
    socket_t socket() const override { return fd_; }

private:
    // Reads what has arrived into the buffer: the byte count, 0 at end of stream, -1 on error
    // or when the deadline passed (`now`: the data is known to be there).
    ssize_t fill(bool now) {
        begin_ = end_ = 0;
        for (;;) {
            if (!now) {
                if (Clock::now() >= deadline_ || !waitFor(fd_, POLLIN, millisUntil(deadline_))) {
                    expired_ = Clock::now() >= deadline_;
                    return -1;
                }
            }
            ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) end_ = static_cast<std::size_t>(n);
            return n;
        }
    }

    int fd_;
    std::chrono::milliseconds writeTimeout_;
    Clock::time_point deadline_ = Clock::now();
    bool expired_ = false;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Ends a connection whose peer may still be sending: our answer goes out first (FIN), then what
// arrives is read and dropped for a moment, so the peer sees the answer rather than a reset.
void lingeringClose(int fd, std::chrono::milliseconds linger) {
    ::shutdown(fd, SHUT_WR);
    const auto until = Clock::now() + linger;
    std::array<char, 4096> sink;
    std::size_t drained = 0;
    while (drained < (std::size_t{1} << 20) && waitFor(fd, POLLIN, millisUntil(until))) {
        ssize_t n = ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT);
        if (n <= 0) break;
        drained += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string lowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

void BoundedHttpServer::closeAfterAnswer() { tlCloseAfterAnswer = true; }

std::optional<std::string> BoundedHttpServer::readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                                                       httplib::Response& res, std::size_t maxBytes) {
    std::string body;
    bool tooLarge = false;
    if (req.has_header("Content-Length")) {
        const std::string length = req.get_header_value("Content-Length");
        tooLarge = length.size() > 12 || std::strtoull(length.c_str(), nullptr, 10) > maxBytes;
    }
    const bool complete = !tooLarge && reader([&](const char* data, std::size_t length) {
        if (body.size() + length > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (!tooLarge && complete) return body;
    // What is left of the body must not be read as the next request.
    closeAfterAnswer();
    res.set_header("Connection", "close");
    res.status = tooLarge ? 413 : 400;
    res.set_content(tooLarge ? "Request body too large" : "Incomplete request body", "text/plain");
    return std::nullopt;
}
std::chrono::steady_clock::time_point BoundedHttpServer::requestStart() { return tlRequestStart; }

int BoundedHttpServer::bindSocket(const std::string& host, int port, int backlog, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + why;
        return -1;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return fail(std::string("unknown address (") + ::gai_strerror(rc) + ")");
    std::string reason = "no usable address";
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reason = lowerFirst(std::strerror(errno));
            continue;
        }
        // Reuse of an address in TIME_WAIT, so a restart binds at once; never SO_REUSEPORT, which
        // lets a second server share the port.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (a->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
            reason = lowerFirst(std::strerror(errno));
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) return fail(reason);

    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int bound = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    svr_sock_ = fd;
    return bound;
}

void BoundedHttpServer::answerBusy(socket_t sock) {
    const auto began = Clock::now();
    // The request is read first (waiting a moment for it when it has not arrived), so that
    // closing does not reset the connection before the client has read the answer. No lingering
    // after: one lane answers every overflow connection, and a client that never closes must not
    // slow it down.
    std::array<char, 4096> sink;
    auto drain = [&] {
        bool any = false;
        for (int i = 0; i < 16 && ::recv(sock, sink.data(), sink.size(), MSG_DONTWAIT) > 0; ++i) any = true;
        return any;
    };
    if (!drain() && waitFor(sock, POLLIN, 10)) drain();
    static constexpr char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\n"
                                    "Content-Type: text/plain\r\nContent-Length: 29\r\n\r\nServer busy, try again later.";
    // Counted before the answer goes out: whoever reads the answer sees the count.
    if (onRejected_) onRejected_(peerAddress(sock), std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began));
    ssize_t sent = ::send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    ::shutdown(sock, SHUT_WR);
    drain();
    ::close(sock);
}

// A keep-alive connection between two of its requests; it moves between workers when it yields.
struct BoundedHttpServer::Connection {
    Connection(int fd, std::chrono::milliseconds writeTimeout) : fd(fd), stream(fd, writeTimeout) {}
    int fd;
    DeadlineStream stream;
    std::size_t served = 0;
};

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
    if (rejecting_ && rejecting_()) {
        answerBusy(sock);
        return true;
    }
    // Headers and body go out in separate writes: without this, Nagle and delayed ACKs add ~40 ms
    // to every keep-alive answer.
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    serve(std::make_shared<Connection>(sock, limits_.write));
    return true;
}

void BoundedHttpServer::serve(std::shared_ptr<Connection> c) {
    if (rejecting_ && rejecting_()) { // waited too long in the queue after yielding
        answerBusy(c->fd);
        return;
    }
    const std::function<bool()> giveUp = [this] { return svr_sock_ == INVALID_SOCKET || (othersWaiting_ && othersWaiting_()); };
    bool linger = false;
    while (c->served < limits_.keepAliveMax && svr_sock_ != INVALID_SOCKET) {
        // The first request's bound runs from when a worker took the connection; later ones wait
        // the keep-alive time for their first byte, cut short when others are queued.
        if (c->served == 0) {
            const auto deadline = Clock::now() + limits_.request;
            if (!c->stream.waitForRequest(limits_.request, nullptr)) break;
            c->stream.startRequest(deadline);
        } else {
            if (!c->stream.waitForRequest(limits_.keepAlive, giveUp, std::chrono::milliseconds(100))) break;
            c->stream.startRequest(Clock::now() + limits_.request);
        }
        tlRequestStart = Clock::now();
        tlCloseAfterAnswer = false;
        bool closed = false;
        ++c->served;
        const bool last = c->served == limits_.keepAliveMax || (othersWaiting_ && othersWaiting_() && !requeue_);
        const bool ok = process_request(c->stream, last, closed, nullptr);
        if (tlCloseAfterAnswer || c->stream.expired()) {
            linger = !c->stream.expired();
            break;
        }
        if (!ok || closed || last) break;
        // Others wait for a worker: this connection goes to the back of the queue, keeping its
        // keep-alive, instead of holding the worker for its next request.
        if (requeue_ && othersWaiting_ && othersWaiting_() && requeue_([this, c] { serve(c); })) return;
    }
    tlCloseAfterAnswer = false;
    if (linger) {
        lingeringClose(c->fd, std::chrono::milliseconds(250));
    } else {
        ::shutdown(c->fd, SHUT_RDWR);
        ::close(c->fd);
    }
}

} // namespace server

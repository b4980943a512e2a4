#pragma once
// cpp-httplib's server with the connection handling a public service needs:
// - a whole request (head and body) must arrive within one time bound; the library's read
//   time-out restarts with every byte, so a client sending a byte a second held a worker forever.
//   A request that runs out of time is dropped without an answer and its connection closed.
// - a keep-alive connection yields its worker between requests while others wait: it goes to the
//   back of the queue, or closes when idle.
// - a connection whose request was refused mid-body (413) is closed after the answer: its unread
//   bytes must never be read as the next request.
// - its own listening socket: SO_REUSEADDR only (the library's default SO_REUSEPORT lets a second
//   server share a busy port), a backlog sized for the queue, and the system's reason on failure.
// - connections in the overflow lane are answered 503 at once, without waiting for their request.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace server {

class BoundedHttpServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds request{5000};   // head and body of one request
        std::chrono::milliseconds write{5000};     // each write of the answer
        std::chrono::milliseconds keepAlive{2000}; // idle wait for the next request
        std::size_t keepAliveMax = 100;            // requests per connection
    };

    BoundedHttpServer() = default;

    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }
    /// True while connections wait for a worker; idle keep-alive connections then close.
    void setOthersWaiting(std::function<bool()> waiting) { othersWaiting_ = std::move(waiting); }
    /// True on the thread that must answer 503 without waiting for the request.
    void setRejecting(std::function<bool()> rejecting) { rejecting_ = std::move(rejecting); }
    /// Puts a connection's next turn at the back of the worker queue; false when it cannot (full,
    /// stopping), and the connection is then closed after its answer instead.
    void setRequeue(std::function<bool(std::function<void()>)> requeue) { requeue_ = std::move(requeue); }
    /// Called once per connection answered 503 by the overflow lane, with the client's address
    /// and the time the answer took.
    using RejectedCallback = std::function<void(const std::string& remoteAddr, std::chrono::microseconds took)>;
    void setOnRejected(RejectedCallback onRejected) { onRejected_ = std::move(onRejected); }

    /// Binds and listens on host:port (0: any free port) with `backlog`. The bound port, or -1
    /// with the reason in `error` ("address already in use", "permission denied", ...).
    int bindSocket(const std::string& host, int port, int backlog, std::string* error);

    /// Asks the current request's connection to close after its answer; for handlers.
    static void closeAfterAnswer();
    /// When the current request's first byte was there; for handlers and the logger.
    static std::chrono::steady_clock::time_point requestStart();
    /// The current request's body read through `reader`, at most `maxBytes` (the library's own
    /// form handling caps forms at 8 KiB). None once it has answered 413 (too large) or 400 (cut
    /// short) and marked the connection to close, so the unread rest is never read as a request.
    static std::optional<std::string> readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                                               httplib::Response& res, std::size_t maxBytes);

private:
    struct Connection;
    bool process_and_close_socket(socket_t sock) override;
    void serve(std::shared_ptr<Connection> connection);
    void answerBusy(socket_t sock);

    Limits limits_;
    std::function<bool()> othersWaiting_;
    std::function<bool()> rejecting_;
    std::function<bool(std::function<void()>)> requeue_;
    RejectedCallback onRejected_;
};

} // namespace server

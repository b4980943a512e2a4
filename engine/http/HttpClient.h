#pragma once
// Runs HTTP requests on one libcurl multi handle, polled on the main thread: no worker threads,
// no callbacks from elsewhere. Inside a running Engine the client is an Engine service polled
// once a frame before update (completions are visible to waiting routines in the same frame);
// without an Engine, whoever owns the client calls poll().

#include "engine/http/HttpRequest.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct HttpRequestState;

class HttpClient {
public:
    /// Prefix of the name of the Engine hook that polls a client (see hookName()).
    static constexpr std::string_view kHookName = "http.poll";

    HttpClient();
    /// Aborts every running request (they read as aborted).
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The Engine's client (created and hooked into PreUpdate on first use) when an Engine
    /// exists, otherwise a process-wide client that the caller polls.
    static HttpClient& current();

    /// Advances every transfer and completes finished ones. Never blocks.
    void poll();
    /// Blocks up to `maxMilliseconds` until a transfer has something to do (for tools and
    /// tests that have no frame loop); returns at once when nothing runs. Does not poll.
    void waitForActivity(int maxMilliseconds);
    /// Number of requests still running.
    std::size_t activeCount() const { return active_.size(); }
    /// Aborts every running request.
    void abortAll();
    /// The name of this client's poll hook, unique like every engine system's.
    const std::string& hookName() const { return hookName_; }
    /// Limit for the whole of each request that sets none itself (HttpRequest::setDeadline), in
    /// seconds; HttpRequest::kDefaultDeadline unless changed. A value not above zero is refused.
    void setDefaultDeadline(double seconds);
    double defaultDeadline() const { return defaultDeadline_; }

private:
    friend class HttpRequest;
    void start(const std::shared_ptr<HttpRequestState>& state);
    void cancel(HttpRequestState& state);
    void finish(HttpRequestState& state, int curlCode);
    /// Restarts the transfer at a 3xx's Location when allowed; otherwise false with `refusal`
    /// set when there was a Location to refuse.
    bool followRedirect(HttpRequestState& state, std::string* refusal);
    void release(HttpRequestState& state);
    std::shared_ptr<HttpRequestState> take(HttpRequestState& state);

    void* multi_ = nullptr; // CURLM*, kept out of this header
    std::vector<std::shared_ptr<HttpRequestState>> active_;
    double defaultDeadline_ = HttpRequest::kDefaultDeadline;
    std::string hookName_;
};

} // namespace engine

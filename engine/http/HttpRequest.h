#pragma once
// One HTTP GET, or POST of a URL-encoded form, run asynchronously by an HttpClient.
// A GET follows redirects only within the scheme, host and port it was sent to; a POST follows
// none (its form carries the signature): an unfollowed redirect ends as ProtocolError.
// The handle is cheap to copy; copies share the same request. The transfer keeps running when
// every handle is gone, and a handle stays readable after its client is destroyed.
//
//   HttpRequest request = HttpRequest::post(url, {{"ProjectId", "7"}, {"Platform", "Google"}});
//   co_await waitFor(request);                // sends it if not sent yet
//   if (request.result() != HttpResult::Success) log(request.error()); else use(request.text());

#include "engine/routines/Waits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class HttpClient;
struct HttpRequestState;

/// Outcome class of a request.
enum class HttpResult {
    InProgress,          // not sent yet or still running
    Success,             // answer with a status below 400
    ConnectionError,     // DNS, connect, TLS, timeout, stalled transfer, abort
    ProtocolError,       // status 400 or above; the body is still available
    DataProcessingError, // answer over the size limit or badly encoded
};

/// Name of a result: "InProgress", "Success", "ConnectionError", ...
std::string_view httpResultName(HttpResult result);

class HttpRequest {
public:
    enum class Method { Get, Post };
    using Form = std::vector<std::pair<std::string, std::string>>;

    static constexpr double kDefaultConnectTimeout = 10.0; // seconds
    static constexpr double kDefaultStallTimeout = 30.0;   // seconds without a single byte
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;
    static constexpr double kDefaultDeadline = 120.0;      // seconds for the whole request
    static constexpr double kLongestLimit = 24.0 * 3600.0; // any larger limit (infinity too) means this

    /// The milliseconds libcurl is given for a limit of `seconds`: at least 1, at most
    /// kLongestLimit; 0 for a limit that is no number or not above zero (the caller's default applies).
    static long limitMilliseconds(double seconds);

    /// Empty handle: not sendable, never done.
    HttpRequest() = default;
    /// A GET of `url`.
    static HttpRequest get(std::string url);
    /// A POST of `form` to `url`, fields in the given order, names and values percent-encoded.
    static HttpRequest post(std::string url, const Form& form);

    /// "a=1&b=x%20y": every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX.
    static std::string encodeForm(const Form& form);
    /// Percent-encodes one name or value like encodeForm does.
    static std::string percentEncode(std::string_view text);
    /// `url` fit for a log line: no user, password or fragment, and the values of query fields
    /// whose names look like credentials (isSecretName) shown as "***".
    static std::string loggableUrl(std::string_view url);
    /// True for a field name that may carry a credential ("Signature", "api_key", "token", ...).
    static bool isSecretName(std::string_view name);
    /// Most redirects a GET follows, each within the scheme, host and port it was sent to.
    static constexpr int kMaxRedirects = 10;

    /// Connect limit and stall limit (transfer aborted after that long without data), in seconds.
    /// A limit that is no number or not above zero keeps the default; a huge one is clamped.
    HttpRequest& setTimeouts(double connectSeconds, double stallSeconds);
    /// Limit for the whole request, connect to last byte, in seconds (else the client's default,
    /// HttpClient::setDefaultDeadline): a server that trickles bytes cannot hold it for ever.
    HttpRequest& setDeadline(double seconds);
    /// Largest accepted answer body; a longer one ends as DataProcessingError.
    HttpRequest& setMaxBytes(std::size_t maxBytes);
    /// Adds a request header. Only before send().
    HttpRequest& setHeader(std::string name, std::string value);

    /// Starts the transfer on HttpClient::current(). A second send is ignored with a warning.
    void send();
    /// Starts the transfer on `client`.
    void send(HttpClient& client);
    /// Stops the transfer; the request ends as ConnectionError "Request aborted". No-op once done.
    void abort();

    /// True for a handle made by get() or post().
    bool valid() const { return state_ != nullptr; }
    bool isSent() const;
    /// True once the request finished, failed or was aborted.
    bool isDone() const;
    bool isAborted() const;
    HttpResult result() const;
    /// True when done with HttpResult::Success.
    bool succeeded() const { return result() == HttpResult::Success; }
    /// HTTP status of the answer; 0 when none arrived.
    long responseCode() const;
    /// Answer body as text (the raw bytes).
    const std::string& text() const;
    /// Answer body as bytes.
    std::vector<std::uint8_t> bytes() const;
    /// Failure text ("HTTP/1.1 404 Not Found", a libcurl message, ...); empty on success.
    const std::string& error() const;
    const std::string& url() const;
    Method method() const;
    /// The encoded body of a POST.
    const std::string& body() const;

private:
    explicit HttpRequest(std::shared_ptr<HttpRequestState> state) : state_(std::move(state)) {}
    std::shared_ptr<HttpRequestState> state_;
};

/// Routine wait for `request`: sends it on HttpClient::current() when not sent yet and resumes
/// once it is done (an empty request resumes at once).  co_await waitFor(request);
WaitUntil waitFor(HttpRequest request);

} // namespace engine

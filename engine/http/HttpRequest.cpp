/*
 * Builds requests, encodes their forms and reports their outcome, while HttpClient does the
 * transfer. Each handle is a shared pointer to one HttpRequestState: setters go through unsent(),
 * which lets changes in only before the send, and the getters read what the client has written
 * there. A handle without state is legal throughout: setters ignore it and getters return neutral
 * values. waitFor() joins this to routines by sending if needed and then watching isDone().
 */
#include "engine/http/HttpRequest.h"

#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequestState.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {
// Getters return references, so a handle without state needs a string that outlives the call.
const std::string kEmpty;

// Spelled out as ranges because isalnum depends on the locale and could let other bytes through
// unencoded.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

// The state of a request that may still change; nullptr for an empty handle, and for a sent
// request with a warning naming `what` cannot change.
HttpRequestState* unsent(const std::shared_ptr<HttpRequestState>& state, std::string_view what) {
    if (!state) return nullptr;
    if (state->sent) {
        Log::warning("http: " + std::string(what) + " of a sent request cannot change: " + HttpRequest::loggableUrl(state->url));
        return nullptr;
    }
    return state.get();
}
} // namespace

std::string_view httpResultName(HttpResult result) {
    switch (result) {
    case HttpResult::InProgress: return "InProgress";
    case HttpResult::Success: return "Success";
    case HttpResult::ConnectionError: return "ConnectionError";
    case HttpResult::ProtocolError: return "ProtocolError";
    case HttpResult::DataProcessingError: return "DataProcessingError";
    }
    // Reached only by a value cast from outside the enumerators.
    return "Unknown";
}

HttpRequest HttpRequest::get(std::string url) {
    auto state = std::make_shared<HttpRequestState>();
    state->method = Method::Get;
    state->url = std::move(url);
    return HttpRequest(std::move(state));
}

HttpRequest HttpRequest::post(std::string url, const Form& form) {
    auto state = std::make_shared<HttpRequestState>();
    state->method = Method::Post;
    state->url = std::move(url);
    // Encoded once here; the form itself is not kept, so later changes to the caller's copy have
    // no effect.
    state->body = encodeForm(form);
    return HttpRequest(std::move(state));
}

std::string HttpRequest::percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Without the cast a byte above 0x7F could be negative, and the shift would index before
        // kHex. Byte 0xC3 gives 'C' and '3', so "%C3"; a space gives "%20", not '+'.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Cuts the URL apart from the outside in. For example "user:pw@host/a?id=7&sig=ab#x" becomes
// "host/a?id=7&sig=***".
std::string HttpRequest::loggableUrl(std::string_view url) {
    std::string_view rest = url;
    std::string out;
    if (std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        out = std::string(rest.substr(0, scheme + 3));
        rest.remove_prefix(scheme + 3);
    }
    // The fragment goes before the query is looked for, since a '?' after '#' is part of the
    // fragment.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    if (std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // Searched only before the first slash, so an '@' in the path stays; the last one counts, so a
    // password containing '@' is removed whole.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    out += authority;
    if (slash != std::string_view::npos) out += rest.substr(slash);
    if (query.empty()) return out;
    // Names stay (they say what was asked); values that may be credentials do not.
    char separator = '?';
    // Each turn takes one field off the front. Empty fields are skipped, so "a=1&&b=2" comes out
    // as "?a=1&b=2".
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        out += separator;
        separator = '&';
        out += name;
        if (eq == std::string_view::npos) continue;
        out += '=';
        out += isSecretName(name) ? std::string_view("***") : pair.substr(eq + 1);
    }
    return out;
}

// Matches any part of the name in either case, so "Signature" is caught by "sig". It hides too
// much rather than too little: "design" contains "sig" as well.
bool HttpRequest::isSecretName(std::string_view name) {
    std::string lowered;
    for (char c : name) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view word : {"sig", "key", "token", "secret", "pass", "auth", "session", "cred", "code"})
        if (lowered.find(word) != std::string::npos) return true;
    return false;
}

std::string HttpRequest::encodeForm(const Form& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        // Even a field with an empty name and value leaves a '=', so an empty `out` means the
        // first field. The pair "a b" and "1&2" becomes "a%20b=1%262".
        if (!out.empty()) out += '&';
        out += percentEncode(name);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

// The two limits are judged separately: 5 and 0 set the connect limit and leave the stall limit as
// it was.
HttpRequest& HttpRequest::setTimeouts(double connectSeconds, double stallSeconds) {
    if (HttpRequestState* s = unsent(state_, "timeouts")) {
        // A zero or negative limit would mean "wait forever" to libcurl; keep the defaults instead.
        if (connectSeconds > 0) s->connectTimeout = connectSeconds;
        if (stallSeconds > 0) s->stallTimeout = stallSeconds;
    }
    return *this;
}

HttpRequest& HttpRequest::setDeadline(double seconds) {
    if (HttpRequestState* s = unsent(state_, "deadline")) {
        if (seconds > 0) s->deadline = seconds;
        else Log::warning("http: a deadline must be above zero; the default stays for " + s->url);
    }
    return *this;
}

long HttpRequest::limitMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0; // NaN, zero, negative
    // Clamped before the cast, because converting infinity or a huge double to long is undefined.
    // The longest limit, 86400 s, is 86400000 ms and fits a 32-bit long. Rounding up turns 0.0004
    // s into 1 ms, not 0, which callers read as unset.
    const double clamped = std::min(seconds, kLongestLimit);
    return std::max(1L, static_cast<long>(std::ceil(clamped * 1000.0)));
}

HttpRequest& HttpRequest::setMaxBytes(std::size_t maxBytes) {
    // Zero is taken as a real limit: it accepts only an empty answer.
    if (HttpRequestState* s = unsent(state_, "size limit")) s->maxBytes = maxBytes;
    return *this;
}

HttpRequest& HttpRequest::setHeader(std::string name, std::string value) {
    // Appends without looking for the same name, so setting a header twice sends both lines.
    if (HttpRequestState* s = unsent(state_, "headers")) s->headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

void HttpRequest::send() {
    // Checked before current(), so an empty handle does not create or hook a client.
    if (!state_) {
        Log::error("http: an empty request cannot be sent");
        return;
    }
    send(HttpClient::current());
}

void HttpRequest::send(HttpClient& client) {
    if (!state_) {
        Log::error("http: an empty request cannot be sent");
        return;
    }
    // `done` is tested as well because a request aborted before its send is finished without
    // having been sent.
    if (state_->sent || state_->done) {
        Log::warning("http: request already sent: " + state_->url);
        return;
    }
    client.start(state_);
}

void HttpRequest::abort() {
    if (!state_ || state_->done) return;
    // start() sets `client` and release() clears it, so it is non-null only while a client holds
    // the transfer. An unsent request is just marked, and any routine waiting on it can resume.
    if (state_->client) state_->client->cancel(*state_);
    else state_->markAborted();
}

bool HttpRequest::isSent() const { return state_ && state_->sent; }
bool HttpRequest::isDone() const { return state_ && state_->done; }
bool HttpRequest::isAborted() const { return state_ && state_->aborted; }
// An empty handle reads as InProgress for good, so check valid() before looping on the result.
HttpResult HttpRequest::result() const { return state_ ? state_->result : HttpResult::InProgress; }
long HttpRequest::responseCode() const { return state_ ? state_->responseCode : 0; }
// Refers into the shared state: it stays usable while some handle lives, but the string grows as
// data arrives, so pointers into it hold only once the request is done.
const std::string& HttpRequest::text() const { return state_ ? state_->response : kEmpty; }
const std::string& HttpRequest::error() const { return state_ ? state_->error : kEmpty; }
const std::string& HttpRequest::url() const { return state_ ? state_->url : kEmpty; }
const std::string& HttpRequest::body() const { return state_ ? state_->body : kEmpty; }
HttpRequest::Method HttpRequest::method() const { return state_ ? state_->method : Method::Get; }

std::vector<std::uint8_t> HttpRequest::bytes() const {
    if (!state_) return {};
    // A copy, independent of the request afterwards.
    return {state_->response.begin(), state_->response.end()};
}

// The lambda captures the handle by value, which keeps the state alive for as long as the routine
// waits. A send that fails at once is already done, so the wait ends without a transfer.
WaitUntil waitFor(HttpRequest request) {
    if (!request.valid()) return WaitUntil{[] { return true; }};
    if (!request.isSent() && !request.isDone()) request.send();
    return WaitUntil{[request] { return request.isDone(); }};
}

} // namespace engine

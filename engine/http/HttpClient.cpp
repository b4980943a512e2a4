/*
 * Runs HTTP transfers on one libcurl multi handle without blocking the frame. A request enters
 * through start(), which configures an easy handle and puts the shared state into active_; poll()
 * drives the transfers and passes completed ones to finish(), which either restarts the handle at
 * a redirect or records the outcome. finish() and cancel() both remove the state with take() and
 * then free its handles with release(), so a request ends once. Nothing here locks active_ or the
 * handles, so start, poll and cancel belong on one thread.
 */
#include "engine/http/HttpClient.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/http/HttpRequestState.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace engine {

namespace {

// The header stores the multi handle as void* to stay free of curl types; this is the one place
// that casts it back.
CURLM* asMulti(void* p) { return static_cast<CURLM*>(p); }

// Must run before the first handle is made. The once_flag lets several clients be constructed
// while libcurl's global setup happens a single time.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Write callback: returning anything but `length` makes libcurl end the transfer with a write
// error. The flag tells finish() that the size limit was the cause. With a limit of 100 and 90
// bytes held, a piece of 16 is refused whole, since 106 is over 100. A limit of 0 refuses the
// first byte.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<HttpRequestState*>(user);
    const size_t length = size * count;
    // libcurl cannot stop an answer of unknown length at a size, so count here and fail the write.
    if (state.response.size() + length > state.maxBytes) {
        state.overLimit = true;
        return 0;
    }
    state.response.append(data, length);
    return length;
}

// Header callback, given one line at a time that is not null-terminated, hence the explicit
// length. A later "HTTP/" line replaces an earlier one, so an interim answer's status does not
// stick. The full length must be returned or libcurl aborts.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<HttpRequestState*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
        state.statusLine = std::string(line);
    }
    return length;
}

// "http://host:port" with the host lowered and the default port spelled out; empty when `url`
// cannot be read, so it matches nothing.
std::string originOf(const std::string& url) {
    // An absent port is read as the scheme's default, so an http URL with ":80" and one without
    // compare equal. Each string curl_url_get hands out is owned here; those never filled stay
    // null, which curl_free accepts.
    CURLU* parsed = curl_url();
    std::string origin;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = std::string(scheme) + "://" + host + ":" + port;
            for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

const char* methodName(HttpRequest::Method method) { return method == HttpRequest::Method::Post ? "POST" : "GET"; }

} // namespace

// Global setup has to precede curl_multi_init. When that fails multi_ stays null: start() then
// fails each request, and poll() returns early.
HttpClient::HttpClient() : hookName_(Engine::uniqueHookName(kHookName)) {
    globalInit();
    multi_ = curl_multi_init();
    if (!multi_) Log::error("http: libcurl could not create a transfer handle; requests will fail");
}

// The order matters: the hook's lambda holds a reference to this client, so it goes first; the
// easy handles must leave the multi handle before that is cleaned up.
HttpClient::~HttpClient() {
    if (Engine::exists()) Engine::get().removeHook(hookName_);
    abortAll();
    if (multi_) curl_multi_cleanup(asMulti(multi_));
}

HttpClient& HttpClient::current() {
    if (Engine::exists()) {
        Engine& engine = Engine::get();
        // Hooked on first use, also when the client was installed with setService; a replaced
        // client takes its hook with it.
        HttpClient& client = engine.service<HttpClient>();
        // Looked up by the client's own unique name, so repeated calls add no second hook, while a
        // newly installed client still gets its own.
        if (!engine.hasHook(client.hookName_))
            engine.addHook(Engine::Phase::PreUpdate, client.hookName_, [&client] { client.poll(); });
        return client;
    }
    static HttpClient standalone;
    return standalone;
}

// Takes the request from unsent to running, or fails it on the spot. `sent` is set before anything
// can fail, so a request whose start failed cannot be sent again. libcurl receives raw pointers
// into the state (URL, error buffer, body, the state itself), so the state must stay put and alive
// until release().
void HttpClient::start(const std::shared_ptr<HttpRequestState>& statePtr) {
    HttpRequestState& state = *statePtr;
    state.sent = true;
    CURL* easy = multi_ ? curl_easy_init() : nullptr;
    if (!easy) {
        state.fail(HttpResult::ConnectionError, "Could not start the transfer");
        return;
    }
    state.easy = easy;
    state.client = this;

    // Every option is checked: one that libcurl refuses would silently drop a limit or a header.
    CURLcode failed = CURLE_OK;
    CURLoption failedOption{};
    // After the first refusal later calls do nothing, so `failed` and `failedOption` name the
    // option that caused it. `value` is deduced, so each call must pass the exact type libcurl
    // reads, hence the long literals and casts.
    auto set = [&](CURLoption option, auto value) {
        if (failed != CURLE_OK) return;
        CURLcode code = curl_easy_setopt(easy, option, value);
        if (code != CURLE_OK) failed = code, failedOption = option;
    };
    state.currentUrl = state.url;
    set(CURLOPT_URL, state.currentUrl.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, not by libcurl, which would re-send a POST's form (and its
    // signature) to wherever the server points.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl can decode
    set(CURLOPT_ERRORBUFFER, state.errorBuffer);
    set(CURLOPT_PRIVATE, static_cast<void*>(&state));

    // Bounded waits: a dead host fails at connect, a stalled answer after the stall limit, and
    // any request after its deadline. Limits are clamped, so no value can switch one off.
    auto limit = [](double seconds, double fallback) {
        // A request's own limit that is unusable comes back as 0 and gives way to the fallback.
        long ms = HttpRequest::limitMilliseconds(seconds);
        return ms > 0 ? ms : HttpRequest::limitMilliseconds(fallback);
    };
    const long connectMs = limit(state.connectTimeout, HttpRequest::kDefaultConnectTimeout);
    // This option takes whole seconds, so round up: 1500 ms becomes 2 s and 1 ms becomes 1 s.
    // Rounding down would give 0, which turns the stall check off.
    const long stallSeconds = (limit(state.stallTimeout, HttpRequest::kDefaultStallTimeout) + 999) / 1000;
    const long deadlineMs = limit(state.deadline > 0 ? state.deadline : defaultDeadline_, HttpRequest::kDefaultDeadline);
    set(CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, stallSeconds);
    set(CURLOPT_TIMEOUT_MS, deadlineMs);
    // Kept for followRedirect(), which charges the time of earlier hops against the same deadline.
    state.startedAt = std::chrono::steady_clock::now();
    state.deadlineMs = deadlineMs;
    // A known length over the limit fails before any byte is read; 0 would mean "no limit".
    if (state.maxBytes > 0) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state.maxBytes));

    set(CURLOPT_WRITEFUNCTION, onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&state));
    set(CURLOPT_HEADERFUNCTION, onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&state));

    curl_slist* headers = nullptr;
    // curl_slist_append copies the text, so the temporary string may die at once.
    for (const auto& [name, value] : state.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    if (state.method == HttpRequest::Method::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state.body.size()));
        set(CURLOPT_POSTFIELDS, state.body.c_str());
        // No "Expect: 100-continue" round trip for larger forms.
        headers = curl_slist_append(headers, "Expect:");
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    // libcurl does not copy the list, so it has to outlive the transfer. Storing it before the
    // failure check lets release() free it on that path too.
    state.headerList = headers;
    if (headers) set(CURLOPT_HTTPHEADER, headers);
    if (failed != CURLE_OK) {
        std::string why = std::string(curl_easy_strerror(failed)) + " (option " + std::to_string(failedOption) + ")";
        Log::error("http: the transfer of " + HttpRequest::loggableUrl(state.url) + " could not be set up: " + why);
        release(state);
        state.fail(HttpResult::ConnectionError, "Could not set up the transfer: " + why);
        return;
    }

    if (curl_multi_add_handle(asMulti(multi_), easy) != CURLM_OK) {
        release(state);
        state.fail(HttpResult::ConnectionError, "Could not start the transfer");
        return;
    }
    // This shared pointer keeps the state alive for libcurl's raw pointers even when the last
    // HttpRequest handle is dropped.
    active_.push_back(statePtr);
}

// Moves the data that is ready, then collects completions. A transfer that finish() restarts at a
// redirect stays in active_ and is carried on by later polls.
void HttpClient::poll() {
    if (active_.empty() || !multi_) return;
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(asMulti(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpRequestState* state = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
        // The result is passed by value because finish() removes the easy handle, after which
        // `message` is no longer valid.
        if (state) finish(*state, message->data.result);
    }
}

void HttpClient::waitForActivity(int maxMilliseconds) {
    if (active_.empty() || !multi_ || maxMilliseconds <= 0) return;
    int ready = 0;
    curl_multi_poll(asMulti(multi_), nullptr, 0, maxMilliseconds, &ready);
}

void HttpClient::setDefaultDeadline(double seconds) {
    if (seconds > 0) defaultDeadline_ = seconds;
    else Log::warning("http: a default deadline must be above zero; it stays " + std::to_string(defaultDeadline_) + " s");
}

// Ends because cancel() takes the last element out each time; removing from the back shifts no
// others.
void HttpClient::abortAll() {
    while (!active_.empty()) cancel(*active_.back());
}

bool HttpClient::followRedirect(HttpRequestState& state, std::string* refusal) {
    char* location = nullptr;
    if (curl_easy_getinfo(state.easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) return false;
    // Copied because libcurl owns the string and may free it once the handle is reused.
    const std::string target = location;
    const std::string where = "HTTP " + std::to_string(state.responseCode) + " redirect to " + HttpRequest::loggableUrl(target) +
                              " not followed: ";
    if (state.method == HttpRequest::Method::Post) {
        *refusal = where + "a form is never sent on";
        return false;
    }
    // Compared with the current hop, not the first URL; as each hop must match the one before, the
    // whole chain keeps the first origin.
    if (originOf(target).empty() || originOf(target) != originOf(state.currentUrl)) {
        *refusal = where + "it leaves " + HttpRequest::loggableUrl(originOf(state.currentUrl));
        return false;
    }
    // The count goes up only on a followed redirect, so ten are followed and the eleventh is
    // refused.
    if (state.redirects >= HttpRequest::kMaxRedirects) {
        *refusal = where + "more than " + std::to_string(HttpRequest::kMaxRedirects) + " redirects";
        return false;
    }
    using namespace std::chrono;
    const long elapsedMs = static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - state.startedAt).count());
    // The restarted transfer gets only what is left: with a deadline of 120000 ms and 45000 ms
    // used, it may take 75000 ms.
    const long leftMs = state.deadlineMs - elapsedMs;
    if (leftMs <= 0) {
        *refusal = where + "the deadline has passed";
        return false;
    }
    // A finished handle must be removed and added again to run anew. The redirect's own body and
    // status are dropped, so the caller sees only the last answer and the size limit counts from
    // zero.
    curl_multi_remove_handle(asMulti(multi_), state.easy);
    state.currentUrl = target;
    state.response.clear();
    state.statusLine.clear();
    state.responseCode = 0;
    state.errorBuffer[0] = '\0';
    ++state.redirects;
    if (curl_easy_setopt(state.easy, CURLOPT_URL, state.currentUrl.c_str()) != CURLE_OK ||
        curl_easy_setopt(state.easy, CURLOPT_TIMEOUT_MS, leftMs) != CURLE_OK ||
        curl_multi_add_handle(asMulti(multi_), state.easy) != CURLM_OK) {
        *refusal = where + "the transfer could not restart";
        return false;
    }
    return true;
}

// Order of the tests decides the outcome. The size flag comes before the curl code, since stopping
// in onBody() also shows up as a write error. A 3xx without a Location, such as 304, yields no
// refusal and ends as Success.
void HttpClient::finish(HttpRequestState& state, int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &state.responseCode);
    std::string refusal;
    if (code == CURLE_OK && !state.overLimit && state.responseCode >= 300 && state.responseCode < 400 &&
        followRedirect(state, &refusal))
        return;
    auto keep = take(state); // holds the state while its handles may all be gone
    if (!refusal.empty()) {
        state.result = HttpResult::ProtocolError;
        state.error = refusal;
    } else if (state.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        state.result = HttpResult::DataProcessingError;
        state.error = "Answer is larger than the limit of " + std::to_string(state.maxBytes) + " bytes";
    } else if (code == CURLE_BAD_CONTENT_ENCODING) {
        state.result = HttpResult::DataProcessingError;
        state.error = state.errorBuffer[0] ? state.errorBuffer : curl_easy_strerror(code);
    } else if (code != CURLE_OK) {
        state.result = HttpResult::ConnectionError;
        state.error = state.errorBuffer[0] ? state.errorBuffer : curl_easy_strerror(code);
    } else if (state.responseCode >= 400) {
        state.result = HttpResult::ProtocolError;
        state.error = state.statusLine.empty() ? "HTTP " + std::to_string(state.responseCode) : state.statusLine;
    } else {
        state.result = HttpResult::Success;
    }
    if (state.result != HttpResult::Success)
        Log::warning(std::string("http: ") + methodName(state.method) + " " + HttpRequest::loggableUrl(state.url) +
                     " failed: " + state.error);
    // Must follow the error texts above, and `done` comes last, so a request that reads as done
    // has its result and error filled in.
    release(state);
    state.done = true;
}

void HttpClient::cancel(HttpRequestState& state) {
    // A null result means this client no longer runs the request, so an outcome already recorded
    // is left alone.
    auto keep = take(state);
    if (!keep) return;
    release(state);
    state.markAborted();
}

// Moves ownership from active_ to the caller, who must hold the pointer while still using `state`:
// it may be the last one.
std::shared_ptr<HttpRequestState> HttpClient::take(HttpRequestState& state) {
    auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == &state; });
    if (it == active_.end()) return nullptr;
    auto kept = std::move(*it);
    active_.erase(it);
    return kept;
}

// Frees in the order libcurl needs: out of the multi handle, then the easy handle, then the header
// list it pointed to. Nulling the pointers makes a second call harmless, and a null client tells
// HttpRequest::abort() that no transfer is left to stop.
void HttpClient::release(HttpRequestState& state) {
    if (state.easy) {
        if (multi_) curl_multi_remove_handle(asMulti(multi_), state.easy);
        curl_easy_cleanup(state.easy);
        state.easy = nullptr;
    }
    if (state.headerList) {
        curl_slist_free_all(state.headerList);
        state.headerList = nullptr;
    }
    state.client = nullptr;
}

} // namespace engine

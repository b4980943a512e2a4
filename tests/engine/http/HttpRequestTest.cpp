/*
 * Sends requests through an HttpClient to a server inside the test process and checks how they
 * end: result class, status code, body, error text and log lines. A request is built, given its
 * limits and sent; the fixture then polls the client until the request reports done, and after
 * that its answer is read. The server keeps a list of the requests it received, which shows
 * whether a redirect was followed. Two tests need no server, since they check the address masking
 * and the limit conversion as plain functions.
 */
#include "LocalServer.h"

#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <utility>

namespace engine {
namespace {

// 1 << 20 is 1048576, the number the limit messages below must contain. The server's /big answer
// is twice that size.
constexpr std::size_t kOneMiB = std::size_t{1} << 20;

// GoogleTest builds a new fixture for each test, so the list of received requests and the active
// count start empty and port numbers may differ between tests.
class HttpRequestTest : public ::testing::Test {
protected:
    // Polls like a frame loop would; the deadline only keeps a broken build from hanging.
    bool runUntil(const std::function<bool()>& done) {
        // A steady clock does not jump when the system time is changed, so the 15 seconds are real
        // waiting time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            client.waitForActivity(20);
            client.poll();
        }
        // Asked once more after the loop, so a condition met by the very last poll still counts
        // even if the deadline has passed.
        return done();
    }
    // The lambda holds the request by reference; that works because it is not kept beyond this
    // call.
    bool runUntilDone(const HttpRequest& request) {
        return runUntil([&] { return request.isDone(); });
    }

    // Declared before the client, so it is destroyed after it: the client goes while the server is
    // still up.
    test::LocalServer server;
    HttpClient client;
};

// The /echo route answers with the content type, a bar and the body as received, so the expected
// text is the form exactly as it travelled. A space becomes %20 and not a plus, the two UTF-8
// bytes c3 bc become %C3%BC, the characters -._~ stay as they are, and an empty value still leaves
// its name and equals sign.
TEST_F(HttpRequestTest, PostSendsFieldsInOrderPercentEncoded) {
    HttpRequest request = HttpRequest::post(
        server.url("/echo"),
        {{"a", "1"}, {"b", "x y"}, {"c", "&"}, {"Signature", "k+/=?%"}, {"\xc3\xbc", "-._~"}, {"empty", ""}});
    request.send(client);
    ASSERT_TRUE(runUntilDone(request));
    ASSERT_EQ(request.result(), HttpResult::Success) << request.error();
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(request.text(), "application/x-www-form-urlencoded|"
                              "a=1&b=x%20y&c=%26&Signature=k%2B%2F%3D%3F%25&%C3%BC=-._~&empty=");
    EXPECT_TRUE(request.error().empty());
}

// Both requests are in flight on one client at the same time, so their answers must not mix.
TEST_F(HttpRequestTest, GetAnswersAsTextAndBytes) {
    HttpRequest text = HttpRequest::get(server.url("/moved")); // follows the redirect
    HttpRequest binary = HttpRequest::get(server.url("/bytes"));
    text.send(client);
    binary.send(client);
    ASSERT_TRUE(runUntilDone(text));
    // The first wait polls the shared client and may have finished this request too; then this
    // returns without another poll.
    ASSERT_TRUE(runUntilDone(binary));

    EXPECT_EQ(text.result(), HttpResult::Success) << text.error();
    EXPECT_EQ(text.text(), "hello");
    ASSERT_EQ(binary.result(), HttpResult::Success) << binary.error();
    // The body holds zero bytes, so an answer cut at the first of them would differ in length and
    // fail both comparisons.
    const std::string expected = test::LocalServer::binaryBody();
    EXPECT_EQ(binary.text(), expected);
    EXPECT_EQ(binary.bytes(), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(client.activeCount(), 0u);
}

// Each row gives a way to fail and the class it must end in. ProtocolError means an answer came
// with a bad status, DataProcessingError that a 200 answer could not be taken in, and
// ConnectionError that there was no HTTP answer, hence code 0.
TEST_F(HttpRequestTest, FailuresEndInTheirResultClass) {
    struct Case {
        const char* name;
        std::string url;
        std::size_t maxBytes;
        HttpResult result;
        long code;
        const char* body; // nullptr: not checked
        const char* errorPart;
    };
    // The two limit rows differ in what the client can know. /big states its length of 2 MiB up
    // front, while /endless is sent in chunks without a length, so the limit has to be applied to
    // the bytes as they arrive.
    const Case cases[] = {
        {"not found", server.url("/status/404"), kOneMiB, HttpResult::ProtocolError, 404, "body of 404",
         "HTTP/1.1 404 Not Found"},
        {"server error", server.url("/status/500"), kOneMiB, HttpResult::ProtocolError, 500, "body of 500",
         "HTTP/1.1 500 Internal Server Error"},
        {"known length over the limit", server.url("/big"), kOneMiB, HttpResult::DataProcessingError, 200, nullptr,
         "limit of 1048576 bytes"},
        {"endless answer", server.url("/endless"), kOneMiB, HttpResult::DataProcessingError, 200, nullptr,
         "limit of 1048576 bytes"},
        {"bad content encoding", server.url("/badgzip"), kOneMiB, HttpResult::DataProcessingError, 200, nullptr, ""},
        {"refused", "http://127.0.0.1:" + std::to_string(test::LocalServer::closedPort()) + "/text", kOneMiB,
         HttpResult::ConnectionError, 0, "", ""},
        {"not http", "ftp://127.0.0.1/file", kOneMiB, HttpResult::ConnectionError, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = HttpRequest::get(c.url);
        // The size limit and the timeouts must be in place before send().
        request.setMaxBytes(c.maxBytes).setTimeouts(2, 2);
        request.send(client);
        ASSERT_TRUE(runUntilDone(request));
        EXPECT_EQ(request.result(), c.result) << httpResultName(request.result()) << ": " << request.error();
        EXPECT_EQ(request.responseCode(), c.code);
        if (c.body) {
            EXPECT_EQ(request.text(), c.body);
        }
        // Holds for the oversized answers too: what is kept of a refused body stays within the
        // limit.
        EXPECT_LE(request.text().size(), c.maxBytes);
        EXPECT_FALSE(request.error().empty());
        // An empty errorPart is found at position 0 of any text, so those rows ask just for a
        // non-empty error, checked above.
        EXPECT_NE(request.error().find(c.errorPart), std::string::npos) << request.error();
    }
    EXPECT_EQ(client.activeCount(), 0u);
}

// The /stall route sends 7 bytes and then holds the connection until the server is released in its
// destructor. Nothing on the server's side ends the wait within this test, so the client's own
// limit must.
TEST_F(HttpRequestTest, StalledAnswerIsAConnectionErrorAfterTheStallLimit) {
    HttpRequest request = HttpRequest::get(server.url("/stall"));
    request.setTimeouts(2, 1);
    request.send(client);
    ASSERT_TRUE(runUntilDone(request));
    EXPECT_EQ(request.result(), HttpResult::ConnectionError);
    EXPECT_NE(request.error().find("too slow"), std::string::npos) << request.error();
}

// Tests both sides of the boundary: 399 still counts as success and 400 is the first error. The
// body stays readable in either case.
TEST_F(HttpRequestTest, StatusBelow400IsSuccessAndFrom400AProtocolError) {
    const std::pair<long, HttpResult> cases[] = {
        {200, HttpResult::Success}, {399, HttpResult::Success}, {400, HttpResult::ProtocolError}};
    for (const auto& [status, result] : cases) {
        SCOPED_TRACE(status);
        HttpRequest request = HttpRequest::get(server.url("/status/" + std::to_string(status)));
        request.send(client);
        ASSERT_TRUE(runUntilDone(request));
        EXPECT_EQ(request.responseCode(), status);
        EXPECT_EQ(request.result(), result) << request.error();
        EXPECT_EQ(request.text(), "body of " + std::to_string(status));
    }
}

// The signature travels in the form: a redirect must not carry it (or any request) elsewhere.
TEST_F(HttpRequestTest, RedirectsStayOnTheServerAskedAndNeverResendAForm) {
    test::LocalServer elsewhere; // same host, another port: another server
    const std::string otherScheme = "https://127.0.0.1:" + server.url("").substr(server.url("").rfind(':') + 1) + "/text";
    struct Case {
        const char* name;
        HttpRequest::Method method;
        const char* status;
        std::string target;
        HttpResult result;
        const char* errorPart;
        const char* bodyPart; // nullptr: nothing expected
    };
    // The POST rows are refused even when the target is the same server. The GET rows are followed
    // when scheme, host and port stay the same, whether the Location is absolute or relative.
    const Case cases[] = {
        {"POST 307 to another server", HttpRequest::Method::Post, "307", elsewhere.url("/echo"), HttpResult::ProtocolError,
         "a form is never sent on", nullptr},
        {"POST 308 to the same server", HttpRequest::Method::Post, "308", "/echo", HttpResult::ProtocolError,
         "a form is never sent on", nullptr},
        {"POST 303 to the same server", HttpRequest::Method::Post, "303", "/text", HttpResult::ProtocolError,
         "a form is never sent on", nullptr},
        {"GET 307 to another server", HttpRequest::Method::Get, "307", elsewhere.url("/text"), HttpResult::ProtocolError,
         "it leaves http://127.0.0.1:", nullptr},
        {"GET 302 to another scheme", HttpRequest::Method::Get, "302", otherScheme, HttpResult::ProtocolError,
         "it leaves http://127.0.0.1:", nullptr},
        {"GET 307 on the same server", HttpRequest::Method::Get, "307", server.url("/text"), HttpResult::Success, "", "hello"},
        {"GET 301 relative", HttpRequest::Method::Get, "301", "/text?x=1", HttpResult::Success, "", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before send(), because the server puts the current target into its answer when
        // the request arrives.
        server.setRedirectTarget(c.target);
        // The server's list grows through the whole loop, so this count is the index of the first
        // request of this row. After two refused POST rows it is 2, and seen[2] is the third row's
        // request.
        const std::size_t before = server.received().size();
        const std::string url = server.url(std::string("/redirect/") + c.status);
        HttpRequest request = c.method == HttpRequest::Method::Post
                                  ? HttpRequest::post(url, {{"Signature", "s3cret"}, {"ProjectId", "37"}})
                                  : HttpRequest::get(url);
        request.send(client);
        ASSERT_TRUE(runUntilDone(request));
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_NE(request.error().find(c.errorPart), std::string::npos) << request.error();
        if (c.bodyPart) {
            EXPECT_EQ(request.text(), c.bodyPart);
        }
        // The asked server saw the one request (and a followed GET); the other one nothing.
        const auto seen = server.received();
        ASSERT_GE(seen.size(), before + 1);
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // check: the method and path must open the entry.
        EXPECT_EQ(
            seen[before].rfind(std::string(c.method == HttpRequest::Method::Post ? "POST" : "GET") + " /redirect/" + c.status, 0),
            0u)
            << seen[before];
        // A followed GET adds two entries, for example /redirect/307 and then /text; a refused
        // redirect adds one.
        EXPECT_EQ(seen.size(), before + (c.result == HttpResult::Success ? 2 : 1));
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(elsewhere.received().empty()) << elsewhere.received().front();
    }
}

// The route redirects to itself, so without a limit on redirects this would not end.
TEST_F(HttpRequestTest, RedirectLoopEndsAfterTheLimit) {
    server.setRedirectTarget("/redirect/302");
    HttpRequest request = HttpRequest::get(server.url("/redirect/302"));
    request.send(client);
    ASSERT_TRUE(runUntilDone(request));
    EXPECT_EQ(request.result(), HttpResult::ProtocolError);
    EXPECT_NE(request.error().find("more than 10 redirects"), std::string::npos) << request.error();
    // The first request plus the followed ones: with the limit of 10 named in the message, the
    // server sees 1 + 10 = 11 requests, and the eleventh redirect is the one refused.
    EXPECT_EQ(server.received().size(), std::size_t(HttpRequest::kMaxRedirects + 1));
}

// A failure is a warning that says what was asked, without the query or credentials in the address.
TEST_F(HttpRequestTest, FailuresAreWarningsNamingTheAddressWithoutSecrets) {
    // Must exist before the requests are sent, so that it catches the warnings written while they
    // are polled.
    LogCapture log;
    HttpRequest refused = HttpRequest::get(server.url("/status/500?Signature=s3cret&Count=2#frag"));
    HttpRequest posted = HttpRequest::post(server.url("/status/404"), {{"Signature", "s3cret"}});
    HttpRequest fine = HttpRequest::get(server.url("/text"));
    for (HttpRequest* r : {&refused, &posted, &fine}) r->send(client);
    ASSERT_TRUE(runUntil([&] { return refused.isDone() && posted.isDone() && fine.isDone(); }));
    // The Signature value is masked, Count is kept because it helps to find the call, and the part
    // after # is gone.
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "http: GET " + server.url("/status/500?Signature=***&Count=2") + " failed: HTTP/1.1 500"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "http: POST " + server.url("/status/404") + " failed: HTTP/1.1 404"));
    // Two failures give two warnings, so the request that succeeds must add none.
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    // Covers the form of the POST as well as the query of the GET, since both carry this value.
    EXPECT_FALSE(log.contains("s3cret"));
    EXPECT_FALSE(log.contains("frag"));
}

TEST(HttpLoggableUrl, HidesCredentialsAndKeepsWhatWasAsked) {
    // The rows fix the rules: user and password before the @ are removed, the part from # on is
    // dropped, and secret parameters keep their name but lose their value. TOKEN shows that upper
    // case is masked too. In flag&&password=p&x= the empty piece between the two & vanishes, flag
    // without a value stays, and x= has nothing to hide and stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/pb/fetchproject.php?Signature=x", "http://127.0.0.1:8080/pb/fetchproject.php?Signature=***"},
        {"https://user:pw@cdn.example.com/a/b.png#top", "https://cdn.example.com/a/b.png"},
        {"http://host/a?ProjectId=37&api_key=k1&Platform=Google&TOKEN=t",
         "http://host/a?ProjectId=37&api_key=***&Platform=Google&TOKEN=***"},
        {"http://host?flag&&password=p&x=", "http://host?flag&password=***&x="},
        {"http://host/", "http://host/"},
        {"http://host/p?auth=a#sig=s", "http://host/p?auth=***"},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(HttpRequest::loggableUrl(url), expected) << url;
}

// No value a caller passes can switch a limit off or shrink it to nothing.
TEST(HttpLimits, LimitsAreClampedNotSwitchedOff) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limits are given in seconds and converted to milliseconds, hence the factor 1000.
    const long longest = static_cast<long>(HttpRequest::kLongestLimit * 1000);
    // Fractions round up: 0.0015 s is 1.5 ms and becomes 2, and even 1e-300 becomes 1 rather than
    // vanishing. Values above the longest limit, infinity included, are cut to it. Zero, negative
    // values and NaN become 0.
    const std::pair<double, long> cases[] = {
        {inf, longest},
        {1e300, longest},
        {1e18, longest},
        {HttpRequest::kLongestLimit + 1, longest},
        {10, 10000},
        {0.0015, 2},
        {1e-300, 1},
        {0, 0},
        {-1, 0},
        {-inf, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [seconds, ms] : cases) EXPECT_EQ(HttpRequest::limitMilliseconds(seconds), ms) << seconds;
}

// A server that sends a byte now and then is never "stalled": only the deadline ends it, also
// when the other limits were given absurd values.
TEST_F(HttpRequestTest, TricklingAnswerEndsAtTheDeadline) {
    const double inf = std::numeric_limits<double>::infinity();
    HttpRequest own = HttpRequest::get(server.url("/trickle"));
    // This request has its own deadline of 1 second, while the other limits are too large to end
    // it within the test.
    own.setTimeouts(inf, 1e300).setDeadline(1);
    // Set before the second request is sent; that one has no deadline of its own and must end by
    // this default.
    client.setDefaultDeadline(1.5);
    HttpRequest byDefault = HttpRequest::get(server.url("/trickle"));
    const auto began = std::chrono::steady_clock::now();
    // Both run side by side, so together they should take about 1.5 seconds and not 2.5. The bound
    // of 10 below leaves room for a slow machine.
    own.send(client);
    byDefault.send(client);
    ASSERT_TRUE(runUntil([&] { return own.isDone() && byDefault.isDone(); }));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    for (const HttpRequest* r : {&own, &byDefault}) {
        EXPECT_EQ(r->result(), HttpResult::ConnectionError);
        EXPECT_NE(r->error().find("Operation timed out"), std::string::npos) << r->error();
        // The server writes one byte about every 200 ms, so roughly five have arrived when the
        // shorter deadline of 1 second strikes.
        EXPECT_FALSE(r->text().empty()) << "some bytes did arrive";
    }
    EXPECT_LT(took, 10.0);

    LogCapture log;
    // A deadline of 0 is refused: the earlier 1.5 stays in force and a warning is logged.
    client.setDefaultDeadline(0);
    EXPECT_EQ(client.defaultDeadline(), 1.5);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "deadline"));
}

TEST_F(HttpRequestTest, AbortEndsTheRequestAtOnce) {
    HttpRequest running = HttpRequest::get(server.url("/stall"));
    running.send(client);
    // A few polls let the transfer get under way, so that the abort meets a request in flight.
    for (int i = 0; i < 5; ++i) client.poll();
    // A copy refers to the same request, so aborting through it must show in the original.
    HttpRequest copy = running;
    copy.abort();
    EXPECT_TRUE(running.isDone());
    EXPECT_TRUE(running.isAborted());
    EXPECT_EQ(running.result(), HttpResult::ConnectionError);
    EXPECT_EQ(running.error(), "Request aborted");
    // No poll lies between the abort and this check: the client has to let go of the request
    // within abort() itself.
    EXPECT_EQ(client.activeCount(), 0u);
    running.abort(); // twice is harmless
    client.poll();

    LogCapture log;
    HttpRequest unsent = HttpRequest::get(server.url("/text"));
    // An abort before sending already ends the request. The later send() must then start nothing
    // and leave a warning.
    unsent.abort();
    unsent.send(client);
    EXPECT_TRUE(unsent.isAborted());
    EXPECT_EQ(client.activeCount(), 0u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "http: request already sent"));
}

TEST_F(HttpRequestTest, RequestsOutliveTheirOwnersAndTheirClient) {
    {
        // The only handle in the test goes out of scope while the transfer runs, so the client has
        // to keep what it needs to finish it.
        HttpRequest dropped = HttpRequest::post(server.url("/echo"), {{"a", "1"}});
        dropped.send(client);
    }
    runUntil([&] { return client.activeCount() == 0; });
    EXPECT_EQ(client.activeCount(), 0u);

    HttpRequest orphan = HttpRequest::get(server.url("/stall"));
    {
        // Destroyed at the end of the block with the request still in flight. The request must be
        // ended by that, as nobody polls it afterwards.
        HttpClient shortLived;
        orphan.send(shortLived);
        shortLived.poll();
    }
    EXPECT_TRUE(orphan.isDone());
    EXPECT_EQ(orphan.result(), HttpResult::ConnectionError);
    // The client is gone by now, so this abort must do without it.
    orphan.abort();

    // A default-built request has no method or address. Sending it logs an error and it does not
    // become done, so waiting for it would run into the deadline.
    HttpRequest empty;
    LogCapture log;
    empty.send(client);
    EXPECT_FALSE(empty.isDone());
    EXPECT_TRUE(log.contains(LogLevel::Error, "http: an empty request cannot be sent"));
}

} // namespace
} // namespace engine

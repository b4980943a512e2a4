/*
 * Runs HTTP requests inside the engine's frame loop. A component's routine posts a form and
 * suspends until the answer is there; the tests step the engine, whose frame polls the current
 * HttpClient and then resumes the routine. Further tests take away the component, the client or
 * the whole engine around a request and check how the request ends.
 */
#include "LocalServer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpRequest.h"
#include "engine/routines/Routine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine {
namespace {

// Posts a form from a routine and keeps what it saw when it resumed.
class Fetcher : public Component {
public:
    // Must be set before the first frame, because start() runs then and the routine reads it at
    // once.
    std::string url;
    HttpRequest request;
    bool resumed = false;
    std::thread::id resumedOn;
    std::string answer;

protected:
    void start() override { startRoutine(fetch()); }

private:
    Routine fetch() {
        request = HttpRequest::post(url, {{"ProjectId", "7"}, {"Platform", "Google"}});
        // The routine gives control back to the engine here, and what follows runs in a later
        // frame. If the component is destroyed in the meantime, the rest does not run.
        co_await waitFor(request);
        resumed = true;
        resumedOn = std::this_thread::get_id();
        answer = request.text();
    }
};

// Frames until `done`; between frames the test waits for socket activity instead of spinning.
// The deadline only keeps a broken build from hanging.
bool stepUntil(Engine& engine, const std::function<bool()>& done) {
    // Taken once before the loop, so it bounds the whole wait and not a single frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        HttpClient::current().waitForActivity(20);
        engine.step(1.0 / 60);
    }
    return done();
}

class HttpRoutineTest : public ::testing::Test {
protected:
    // Declared before the engine and therefore destroyed after it, so the engine shuts down while
    // the server still exists.
    test::LocalServer server;
    Engine engine;
};

TEST_F(HttpRoutineTest, WaitingRoutineResumesOnTheMainThreadInTheFrameTheAnswerArrives) {
    Handle<GameObject> object = GameObject::create("Fetcher");
    Fetcher& fetcher = object->addComponent<Fetcher>();
    fetcher.url = server.url("/echo");

    // The condition below is evaluated between frames. Finding the request done but the routine
    // not resumed means that a frame took in the answer without passing it on, and that clears the
    // flag for good.
    bool sameFrame = true;
    ASSERT_TRUE(stepUntil(engine, [&] {
        // The poll runs before routines, so a finished request never waits an extra frame.
        if (fetcher.request.isDone() && !fetcher.resumed) sameFrame = false;
        return fetcher.resumed;
    }));
    EXPECT_TRUE(sameFrame);
    EXPECT_EQ(fetcher.resumedOn, std::this_thread::get_id());
    EXPECT_EQ(fetcher.request.result(), HttpResult::Success) << fetcher.request.error();
    EXPECT_EQ(fetcher.answer, "application/x-www-form-urlencoded|ProjectId=7&Platform=Google");
    // Compares addresses: the current client must be the very object registered with the engine,
    // not a second one.
    EXPECT_EQ(&HttpClient::current(), engine.findService<HttpClient>());
    EXPECT_TRUE(engine.hasHook(HttpClient::current().hookName()));
}

TEST_F(HttpRoutineTest, DestroyedOwnerLeavesTheRequestToFinishAlone) {
    Handle<GameObject> object = GameObject::create("Fetcher");
    object->addComponent<Fetcher>().url = server.url("/echo");
    engine.step(1.0 / 60); // start() sends the request
    // A copy is taken because the component and its own handle are about to be destroyed; the copy
    // still shows the state of the same request.
    HttpRequest request = object->getComponent<Fetcher>()->request;
    ASSERT_TRUE(request.isSent());

    GameObject::destroyImmediate(object);
    ASSERT_TRUE(stepUntil(engine, [&] { return request.isDone(); }));
    EXPECT_EQ(request.result(), HttpResult::Success);
    EXPECT_EQ(HttpClient::current().activeCount(), 0u);
}

TEST(HttpEngineClient, AnInstalledClientIsTheOneTheFramePolls) {
    test::LocalServer server;
    for (bool usedBefore : {true, false}) {
        SCOPED_TRACE(usedBefore ? "replaces the client in use" : "installed before first use");
        Engine engine;
        // Called for its effect alone: the engine then already has a client in use when another is
        // installed.
        if (usedBefore) HttpClient::current();
        engine.setService(std::make_unique<HttpClient>());
        HttpRequest request = HttpRequest::get(server.url("/text"));
        // Sent without naming a client. If it went to one that the frame does not poll, the wait
        // would run out and the result check would fail.
        request.send();
        stepUntil(engine, [&] { return request.isDone(); });
        EXPECT_EQ(request.result(), HttpResult::Success) << request.error();
    }
}

TEST(HttpEngineLifetime, RequestsInFlightReadAbortedAfterTheEngineIsGone) {
    test::LocalServer server;
    HttpRequest request = HttpRequest::get(server.url("/stall"));
    {
        Engine engine;
        // The request is declared outside the block, so it can still be read once the engine is
        // destroyed. The /stall answer does not finish by itself, so the engine's end is what ends
        // it.
        request.send();
        engine.stepFrames(3);
        EXPECT_FALSE(request.isDone());
    }
    EXPECT_TRUE(request.isAborted());
    EXPECT_EQ(request.result(), HttpResult::ConnectionError);
}

} // namespace
} // namespace engine

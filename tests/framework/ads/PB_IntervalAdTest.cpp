/*
 * Runs the interval ad component through its whole life on simulated game time, while its
 * configuration comes over HTTP from a server process or from a scripted answer. A test creates
 * the component, steps the engine until the configuration has arrived, loads the gameplay scene to
 * start a timer and then counts log lines to see what happened. The save record, the controller's
 * fields and the game state returned by a callback decide whether an attempt shows an ad.
 */
#include "framework/ads/PB_IntervalAd.h"

#include "engine/core/SceneManager.h"
#include "engine/http/HttpClient.h"
#include "tests/framework/ads/AdsFixture.h"
#include "tests/framework/sync/ScriptedServer.h"
#include "tests/framework/sync/ServerProcess.h"

#include <chrono>
#include <functional>

namespace {

// Interval ads against the real server, with the interval set small through its admin command.
class PB_IntervalAdTest : public AdsFixture {
protected:
    // The base SetUp has to run first, since it resets the settings that are filled in here. The
    // admin command gives project 37 an interval of 10 s, a threshold of 2 impressions and a
    // second interval of 20 s.
    void SetUp() override {
        AdsFixture::SetUp();
        engine.scenes().registerScene("GamePlay", [](engine::Scene&) {});
        engine.scenes().registerScene("MainMenu", [](engine::Scene&) {});
        PB_IntervalAd::CurrentGameState = [this] { return state; };
        ASSERT_TRUE(server.running());
        server.admin({"interval", "37", "Google", "10", "2", "20"});
        PBSettings& s = PBSettings::Instance();
        s.ServerBaseURL = server.baseUrl();
        s.UserSignature = server.signature();
        s.ProjectID = 37;
        s.EnableAdvertisements = true;
    }
    void TearDown() override {
        // The callback is static and captures this fixture, so it is cleared before the fixture
        // goes away.
        PB_IntervalAd::CurrentGameState = nullptr;
        AdsFixture::TearDown();
    }

    // The deadline is 15 s of real time, while each round moves the game by 1/60 s, so a slow
    // server also costs game time. The condition is asked once more at the end, so success on the
    // last step still counts.
    bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine::HttpClient::current().waitForActivity(10);
            engine.step(1.0 / 60);
        }
        return done();
    }
    // The handle stays in the fixture so a test can see whether the object still exists. The
    // returned raw pointer is good only as long as that object lives.
    PB_IntervalAd* create() {
        object = PB_IntervalAd::Create();
        return object->getComponent<PB_IntervalAd>();
    }
    void load(const char* scene) {
        engine.scenes().loadScene(scene);
        engine.stepFrames(2);
    }
    // A handle whose object is gone counts as inactive, so the test can ask about panels that may
    // have been destroyed.
    bool active(engine::Handle<engine::GameObject>& o) { return o && o->activeSelf(); }

    hrtest::ServerProcess server;
    engine::Handle<engine::GameObject> object;
    GameState state = GameState::None;
};

// Follows one ad cycle from configuration to close, then a second cycle on the longer interval,
// and finally leaves the gameplay scene.
TEST_F(PB_IntervalAdTest, ShowsOnTheIntervalWithOverlayAndSwitchesAfterTheThreshold) {
    PB_IntervalAd* ad = create();
    harbor->isInterstitialLoaded = true;
    engine.runFor(4.9);
    EXPECT_FALSE(ad->Initialized) << "config is asked for after 5 s of game time";
    ASSERT_TRUE(stepUntil([&] { return ad->Initialized; }));
    EXPECT_EQ(ad->adInterval, 10.0f);
    EXPECT_EQ(countLines("Starting Interval Ad Behaviour !"), 0) << "only in the gameplay scene";

    load("GamePlay");
    EXPECT_EQ(countLines("Playbase: Starting Interval Ad Behaviour !"), 1);
    // The checks sit on both sides of the 10 s interval: nothing after 9.8 s, one ad after 10.1 s.
    engine.runFor(9.8);
    EXPECT_EQ(countLines("Showing Interval Ad !"), 0);
    engine.runFor(0.3);
    EXPECT_EQ(countLines("Playbase: Showing Interval Ad !"), 1);
    EXPECT_TRUE(active(ad->LoadingPanel));
    EXPECT_FALSE(active(ad->CloseButton));

    harbor->ImpressionCount = 2; // the threshold: the forced interstitial sees it
    // The overlay comes up before the interstitial. By 2.1 s the ad has been requested and the
    // interval has changed from 10 to 20, and the close button follows 3 s after the ad, which is
    // within 5.1 s.
    engine.runFor(2.1);
    EXPECT_EQ(ad->adInterval, 20.0f);
    EXPECT_FALSE(active(ad->CloseButton));
    engine.runFor(3);
    EXPECT_TRUE(active(ad->CloseButton)) << "3 s after the ad";

    // Closing the ad hides the overlay and starts the next countdown, hence the second starting
    // line.
    AdHarbor::OnInterstitialAdClosed.raise();
    harbor->isInterstitialLoaded = true; // the network has the next one ready
    EXPECT_FALSE(active(ad->LoadingPanel));
    EXPECT_FALSE(active(ad->CloseButton));
    EXPECT_EQ(countLines("Starting Interval Ad Behaviour !"), 2);
    engine.runFor(19.5);
    EXPECT_EQ(countLines("Showing Interval Ad !"), 1) << "the second interval is the longer one";
    engine.runFor(1);
    EXPECT_EQ(countLines("Showing Interval Ad !"), 2);
    AdHarbor::OnInterstitialAdClosed.raise();

    load("MainMenu");
    EXPECT_TRUE(log.contains("Playbase: Stopping Interval Ad Behaviour !"));
    // Sixty seconds would fit several 20 s intervals, so a timer that outlived the scene change
    // would show up in the count.
    engine.runFor(60);
    EXPECT_EQ(countLines("Showing Interval Ad !"), 2);
    EXPECT_TRUE(object) << "survives scene loads";
}

// Each gameplay load starts a timer of its own and does not replace the earlier one, so every
// count here rises by two per round. No interstitial is marked as loaded, so the first round fails
// for want of an ad.
TEST_F(PB_IntervalAdTest, RefusedAttemptsRescheduleAndTwoGameplayLoadsRunTwoTimers) {
    PB_IntervalAd* ad = create();
    ASSERT_TRUE(stepUntil([&] { return ad->Initialized; }));
    load("GamePlay");
    load("GamePlay");
    EXPECT_EQ(countLines("Starting Interval Ad Behaviour !"), 2);

    // The extra 0.1 s carries over: the later checks fall at about 20.1 s and 30.1 s, just after
    // the timers run out.
    engine.runFor(10.1);
    EXPECT_EQ(countLines("Playbase: Unable to show Interval Ad due to unavailability !"), 2);
    EXPECT_EQ(countLines("Starting Interval Ad Behaviour !"), 4);

    state = GameState::GamePaused;
    engine.runFor(10);
    EXPECT_EQ(countLines("Playbase: Unable to show Interval Ad because game was either paused aur level was ended!"), 2);
    EXPECT_EQ(countLines("Starting Interval Ad Behaviour !"), 6);

    state = GameState::GameResumed;
    SaveData::Instance->RemoveAds = true;
    // This refusal ends both timers. The starting count stays at 6 through this round and the 30 s
    // after it, where the two earlier refusals each added two.
    engine.runFor(10);
    EXPECT_EQ(countLines("Playbase: Unable to show Interval Ad because advertisements are disabled!"), 2);
    engine.runFor(30);
    EXPECT_EQ(countLines("Starting Interval Ad Behaviour !"), 6) << "no reschedule once ads are off";
}

// Each case spoils one thing about the configuration and expects its own message and an
// uninitialised component. Only the server's refusal also removes the object.
TEST_F(PB_IntervalAdTest, ConfigurationProblemsLeaveItUnconfigured) {
    hrtest::ScriptedServer garbled;
    garbled.answer("adconfig", "<html>Bad gateway</html>");
    struct Case {
        const char* why;
        int32_t projectId;
        bool signature;
        bool wrongSignature;
        const char* line;
        bool removed;
        std::string url = {};
    };
    const Case cases[] = {
        {"an answer that is no JSON object", 37, true, false, "Playbase: Interval Ad config from server is not a JSON object",
         false, garbled.baseUrl() + "adconfig"},
        {"no project id", -1, true, false, "Playbase: Project Id hasn't been assigned. Please sync this project !", false},
        {"no signature", 37, false, false, "Playbase: No signature present is PB Settings !", false},
        {"server refusal", 37, true, true,
         "Playbase: No Interval Ad config present on server for Project ID: 37 - Platform: Google", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        log.clear();
        PBSettings& s = PBSettings::Instance();
        s.ProjectID = c.projectId;
        // The extra character keeps the signature present but wrong, so this case reaches the
        // server, unlike the one with no signature.
        s.UserSignature = c.signature ? server.signature() + (c.wrongSignature ? "0" : "") : "";
        PB_IntervalAd* ad = create();
        // The address must be in place before 5 s of game time have passed, because the request
        // goes out then.
        ad->adConfigURL = c.url;
        engine.runFor(5.1);
        stepUntil([&] { return log.contains(c.line); });
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_FALSE(ad->Initialized);
        // The component is read before this wait and not after it, since in the refusal case its
        // object is destroyed meanwhile.
        engine.runFor(2.1);
        EXPECT_EQ(!object, c.removed) << "a refusal removes the object 2 s later";
        // A component that survives would go on running and could write its lines into the next
        // case.
        if (object) engine::GameObject::destroyImmediate(object);
    }
}

// The raw answer goes to the log, but a huge one is no huge line.
TEST_F(PB_IntervalAdTest, AHugeAnswerIsLoggedCutToTheLineLimit) {
    hrtest::ScriptedServer huge;
    huge.answer("adconfig", std::string(60 * 1024, 'x')); // within the request's size limit
    PBSettings& s = PBSettings::Instance();
    s.ProjectID = 37;
    s.UserSignature = server.signature();
    PB_IntervalAd* ad = create();
    ad->adConfigURL = huge.baseUrl() + "adconfig";
    engine.runFor(5.1);
    stepUntil([&] { return log.contains("Playbase: Interval Ad config from server is not a JSON object"); });
    // The start of the answer must still be readable in the log, so dropping it altogether would
    // fail as well.
    ASSERT_TRUE(log.contains(std::string(64, 'x')));
    // The closing note gives the number of bytes cut off, which is 61440 minus the line limit.
    EXPECT_TRUE(log.contains(std::to_string(60 * 1024 - engine::Log::kMaxLineBytes) + " more bytes)"));
    // The 40 bytes on top of the limit leave room for that note.
    for (const auto& line : log.lines()) EXPECT_LE(line.text.size(), engine::Log::kMaxLineBytes + 40);
}

} // namespace

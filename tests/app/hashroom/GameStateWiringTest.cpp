// The game's start-up wiring between the game manager and the interval ads, against the real
// product server: a paused game gets no interval ad, a resumed one does.

#include "engine/core/SceneManager.h"
#include "engine/http/HttpClient.h"
#include "framework/ads/PB_IntervalAd.h"
#include "framework/manager/GameManager.h"
#include "framework/startup/FrameworkStartup.h"
#include "tests/framework/ads/AdsFixture.h"
#include "tests/framework/sync/ServerProcess.h"

#include <chrono>
#include <functional>

namespace {

class GameStateWiring : public AdsFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since the engine and the ad harbor used here belong to
        // AdsFixture.
        AdsFixture::SetUp();
        // An empty scene under the game's name is enough for loadScene and needs no game content.
        engine.scenes().registerScene("GamePlay", [](engine::Scene&) {});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs without a
        // server.
        ASSERT_TRUE(server.running());
        // 37 is the project the settings below name, so the ad asks for the project set up here.
        server.admin({"interval", "37", "Google", "10", "5", "10"});
        PBSettings& s = PBSettings::Instance();
        s.ServerBaseURL = server.baseUrl();
        s.UserSignature = server.signature();
        s.ProjectID = 37;
        s.EnableAdvertisements = true;
        // Wiring starts with no game manager, which lets the test show that asking for the state
        // creates none.
        GameManager::ResetInstance();
        FrameworkStartup::WireGameState();
    }
    void TearDown() override {
        // The callback is static and would otherwise outlast this test.
        PB_IntervalAd::CurrentGameState = nullptr;
        GameManager::ResetInstance();
        AdsFixture::TearDown();
    }
    // Steps the engine until the condition holds or 15 real seconds pass. Server replies take real
    // time, so each round waits briefly for network activity before one frame. The last call to
    // done() counts a condition met in the final step.
    bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine::HttpClient::current().waitForActivity(10);
            engine.step(1.0 / 60);
        }
        return done();
    }

    hrtest::ServerProcess server;
};

TEST_F(GameStateWiring, IntervalAdsSkipAPausedGameAndShowOnceItResumes) {
    ASSERT_TRUE(PB_IntervalAd::CurrentGameState);
    EXPECT_EQ(PB_IntervalAd::CurrentGameState(), GameState::None);
    EXPECT_FALSE(GameManager::HasInstance()) << "asking made no game manager";

    engine::Handle<engine::GameObject> object = PB_IntervalAd::Create();
    PB_IntervalAd* ad = object->getComponent<PB_IntervalAd>();
    ASSERT_TRUE(stepUntil([&] { return ad->Initialized; }));
    harbor->isInterstitialLoaded = true;
    engine.scenes().loadScene("GamePlay");
    engine.stepFrames(2);

    GameManager::Instance().PauseTimer();
    EXPECT_EQ(PB_IntervalAd::CurrentGameState(), GameState::GamePaused);
    // Just over one 10-second interval, so one attempt falls due and is refused.
    engine.runFor(10.2);
    EXPECT_EQ(countLines("Playbase: Unable to show Interval Ad because game was either paused aur level was ended!"), 1);
    EXPECT_EQ(countLines("Showing Interval Ad !"), 0);

    GameManager::Instance().ResumeTimer();
    engine.runFor(10);
    EXPECT_EQ(countLines("Playbase: Showing Interval Ad !"), 1) << "the next interval after the resume";

    AdHarbor::OnInterstitialAdClosed.raise();
    // The count of refusals adds up over the test: one from the pause, one from the lost level.
    // The shorter text used below still matches both.
    GameManager::Instance().GameLoose(0);
    engine.runFor(10.2);
    EXPECT_EQ(countLines("Showing Interval Ad !"), 1) << "none after the level is lost";
    EXPECT_EQ(countLines("Unable to show Interval Ad because game was either paused"), 2);
}

} // namespace

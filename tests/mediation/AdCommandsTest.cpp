/*
 * Types the console's ad commands as a user would and checks what they do to the controller and
 * the test network. SetUp registers the commands on a console of the fixture's own, each test
 * brings up a controller, and ok() runs one line and tells whether it was accepted. The effects
 * are then read from the network, the SDK, the events or the stored preferences.
 */
#include "mediation/AdCommands.h"
#include "MediationFixture.h"
#include "engine/console/Console.h"
#include "mediation/AH_PrivacyConsent.h"

namespace mediation::test {
namespace {

class AdCommandsTest : public MediationFixture {
protected:
    void SetUp() override {
        MediationFixture::SetUp();
        registerAdCommands(console);
    }
    bool ok(const char* line) { return console.execute(line).ok(); }
    // Built from engine_ of the base fixture, which exists by then because base classes are
    // constructed first.
    engine::Console console{engine_};
};

TEST_F(AdCommandsTest, DriveTheUserSideOfTheTestNetwork) {
    AdHarbor& ah = startedController();
    EXPECT_FALSE(ok("ad close")) << "nothing on screen";
    EXPECT_FALSE(ok("ad complete"));
    EXPECT_FALSE(ok("ad fill maybe"));
    EXPECT_FALSE(ok("ad fail x"));
    EXPECT_FALSE(ok("ad latency -1"));
    EXPECT_FALSE(ok("ad dance"));

    EventCounter paid(AdHarbor::OnRewardedVideoCompleted);
    run(1.0);
    ah.ShowRewardedVideo();
    // Fill is switched off while a video is on screen; that touches later loads only, so
    // completing this one still pays.
    EXPECT_TRUE(ok("ad fill off"));
    EXPECT_TRUE(ok("ad click"));
    EXPECT_TRUE(ok("ad complete"));
    EXPECT_EQ(paid.count, 1);
    EXPECT_TRUE(ok("ad status"));

    // With fill off the next loads end without an ad; a failure code wins over fill.
    EXPECT_FALSE(med().isRewardedVideoAvailable());
    run(1.0);
    EXPECT_FALSE(med().isRewardedVideoAvailable());
    EXPECT_TRUE(ok("ad fill on"));
    EXPECT_TRUE(ok("ad fail 520"));
    EXPECT_EQ(network().loadOutcome()->code, 520);
    // Code 0 clears the failure set above, so loads can succeed again.
    EXPECT_TRUE(ok("ad fail 0"));
    EXPECT_TRUE(ok("ad latency 0"));
    run(70); // the SDK's own retry comes round
    EXPECT_TRUE(med().isRewardedVideoAvailable());
}

TEST_F(AdCommandsTest, AnswerTheConsentDialogue) {
    // Nothing listens on this port, so the status request is refused locally.
    AHSettings::Instance().EEAStatusURL = "http://127.0.0.1:" + std::to_string(closedPort());
    AdHarbor& ah = makeController();
    // Stored as 2 beforehand, so that the 1 written by accepting shows up as a change.
    engine::Preferences::setInt("ConsentGiven", 2);
    ah.Initialize();
    EXPECT_FALSE(ok("ad consent accept")) << "not on screen";
    ah.ShowConsentDialogue();
    EXPECT_TRUE(ok("ad consent accept"));
    EXPECT_EQ(engine::Preferences::getInt("ConsentGiven"), 1);
    EXPECT_TRUE(ah.ConsentGiven);
}

} // namespace
} // namespace mediation::test

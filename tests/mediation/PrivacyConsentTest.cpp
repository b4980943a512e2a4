/*
 * Runs the consent flow against a local HTTP server that answers the region question and supplies
 * the policy links. Each test sets the region answer first, then initialises the controller and
 * steps frames until either the dialogue shows or mediation has started. The outcome is checked in
 * the stored ConsentGiven value (1 granted, 2 not granted), in the time scale, which drops to
 * 0.001 while the dialogue is open, and in what the mediation SDK was told.
 */
#include <string>

#include "AdTestServer.h"
#include "MediationFixture.h"
#include "engine/native/NativeServices.h"
#include "engine/ui/Button.h"
#include "mediation/AHServerAnswers.h"
#include "mediation/AH_PrivacyConsent.h"

namespace mediation::test {
namespace {

class PrivacyConsentTest : public MediationFixture {
protected:
    // The base SetUp() must run first: it resets the settings and points both addresses at a
    // closed port, which would undo the ones set here. Only the policy link is a web address; the
    // terms link is a script on purpose, for the link test.
    void SetUp() override {
        MediationFixture::SetUp();
        AHSettings::Instance().EEAStatusURL = server.base();
        AHSettings::Instance().ServerBaseURL = server.base() + "/";
        server.answer(AdTestServer::kPrivacy, R"x({"PrivacyPolicy":"https://studio.test/privacy","TOS":"javascript:alert(1)"})x");
        engine::NativeServices::reset();
    }
    // The answer belongs to the server, not the settings, so it outlasts a TearDown() and SetUp()
    // inside a test.
    void region(std::string body, int status = 200) { server.answer(AdTestServer::kRegion, std::move(body), status); }

    /// First start: waits until the region question is settled one way or the other.
    AdHarbor& firstStart() {
        // Call region() before this, as the question goes out during the start.
        AdHarbor& ah = makeController();
        ah.Initialize();
        // Holds before any frame has run: the stored value is already "not granted" while the
        // region is still unknown.
        EXPECT_EQ(engine::Preferences::getInt("ConsentGiven"), 2);
        EXPECT_TRUE(runUntil([&] {
            AH_PrivacyConsent* p = ah._Privacy.get();
            return p && (p->IsConsentShown() || ah.IsInitialized);
        }));
        return ah;
    }
    // Returns false when the dialogue has no button of that name, so a renamed button fails the
    // test instead of crashing it.
    bool press(AdHarbor& ah, const char* name) {
        engine::Handle<engine::GameObject> b = ah._Privacy->ConsentDialogue->find(name);
        return b && b->getComponent<engine::Button>()->press();
    }

    // Lives for the whole test, also across repeated SetUp() calls, so its hit counts add up over
    // the passes of a loop.
    AdTestServer server;
};

TEST_F(PrivacyConsentTest, OutsideTheEeaOrUnknownConsentIsGrantedAndMediationStarts) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        bool unreachable;
    };
    // Only the first case is a real "no". The other four are failed answers, and each must end
    // like it, with consent granted and no dialogue.
    for (const Case& c : {Case{"not in EEA", R"({"is_request_in_eea_or_unknown":false})", 200, false},
                          Case{"garbage", "<html>not json</html>", 200, false},
                          Case{"oversized", std::string(AHServerAnswers::kMaxAnswerBytes + 10, ' '), 200, false},
                          Case{"server error", "busy", 503, false}, Case{"unreachable", "", 200, true}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a first start of its own, so the stored consent and the settings are
        // wiped. The framework's own SetUp() and TearDown() calls pair up with these two.
        TearDown();
        SetUp();
        region(c.body, c.status);
        // Has to follow SetUp(), which points the address back at the test server.
        if (c.unreachable) AHSettings::Instance().EEAStatusURL = "http://127.0.0.1:" + std::to_string(closedPort());
        AdHarbor& ah = firstStart();
        EXPECT_EQ(engine::Preferences::getInt("ConsentGiven"), 1);
        EXPECT_FALSE(ah._Privacy->IsConsentShown());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_TRUE(ah.ConsentGiven);
        EXPECT_EQ(med().consent(), std::optional<bool>(true));
        EXPECT_EQ(med().metaData("do_not_sell"), "false");
    }
}

TEST_F(PrivacyConsentTest, InsideTheEeaTheDialogueHoldsTheGameUntilAnswered) {
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        TearDown();
        SetUp();
        region(R"({"is_request_in_eea_or_unknown":true})");
        AdHarbor& ah = firstStart();
        ASSERT_TRUE(ah._Privacy->IsConsentShown());
        EXPECT_EQ(engine::Time::timeScale(), 0.001f);
        EXPECT_FALSE(ah.IsInitialized);
        EXPECT_EQ(med().initCalls(), 0) << "mediation waits for the answer";

        // Closing counts as a refusal: it stores 2 and sets do_not_sell to "true", the opposite of
        // the consent value.
        ASSERT_TRUE(press(ah, accept ? "AcceptBtn" : "CloseBtn"));
        EXPECT_FALSE(ah._Privacy->IsConsentShown());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_EQ(engine::Preferences::getInt("ConsentGiven"), accept ? 1 : 2);
        EXPECT_EQ(ah.ConsentGiven, accept);
        EXPECT_EQ(med().consent(), std::optional<bool>(accept));
        EXPECT_EQ(med().metaData("do_not_sell"), accept ? "false" : "true");
        // The SDK starts over later frames, not within the press itself.
        run(1.0);
        EXPECT_TRUE(ah.IsInitialized);
    }
}

TEST_F(PrivacyConsentTest, AStoredAnswerSkipsDetectionAndStartsAtOnce) {
    // Says "inside the EEA", so asking the question would bring up the dialogue. Its absence below
    // shows that the stored answer was used.
    region(R"({"is_request_in_eea_or_unknown":true})");
    for (int stored : {1, 2}) {
        SCOPED_TRACE(stored);
        TearDown();
        SetUp();
        // Set after SetUp(), which empties the data folder and reloads the preferences.
        engine::Preferences::setInt("ConsentGiven", stored);
        // Taken afresh in each pass because the count runs on through the loop.
        const int before = server.hits(AdTestServer::kRegion);
        AdHarbor& ah = makeController();
        ah.Initialize();
        run(1.0);
        EXPECT_EQ(server.hits(AdTestServer::kRegion), before);
        EXPECT_TRUE(ah.IsInitialized);
        EXPECT_EQ(ah.ConsentGiven, stored == 1);
        EXPECT_FALSE(ah._Privacy->IsConsentShown());
    }
}

TEST_F(PrivacyConsentTest, ReopenedFromTheMenuAndASecondInitialiseMakeNoSecondDialogue) {
    region(R"({"is_request_in_eea_or_unknown":true})");
    AdHarbor& ah = firstStart();
    ASSERT_TRUE(press(ah, "CloseBtn"));
    ah.Initialize();
    EXPECT_EQ(ah.gameObject().getComponents<AH_PrivacyConsent>().size(), 1u);
    EXPECT_EQ(ah.gameObject().getComponentsInChildren<ConsentDialogue>(true).size(), 1u);

    ah.ShowConsentDialogue();
    EXPECT_EQ(engine::Time::timeScale(), 0.001f);
    ASSERT_TRUE(press(ah, "CloseBtn"));
    EXPECT_EQ(engine::Preferences::getInt("ConsentGiven"), 2) << "closing keeps what was stored";
    // A refusal is not final: accepting in the reopened dialogue turns the stored 2 into 1.
    ah.ShowConsentDialogue();
    ASSERT_TRUE(press(ah, "AcceptBtn"));
    EXPECT_EQ(engine::Preferences::getInt("ConsentGiven"), 1);
    EXPECT_TRUE(ah.ConsentGiven);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PrivacyConsentTest, LinkButtonsOpenOnlyWebAddressesFromTheServer) {
    region(R"({"is_request_in_eea_or_unknown":true})");
    AdHarbor& ah = firstStart();
    // The links come in an answer of their own, which may arrive after the dialogue is up, so wait
    // for it before pressing.
    ASSERT_TRUE(runUntil([&] { return !ah._Privacy->privacyURL.empty(); }));
    EXPECT_EQ(server.lastBody(AdTestServer::kPrivacy), "Signature=&Brand=" + std::string(EnumName(SharedUtils::Brand)));
    ASSERT_TRUE(press(ah, "PrivacyBtn"));
    ASSERT_TRUE(press(ah, "TermsBtn"));
    const auto& opened = engine::NativeServices::headlessPlatform().openedUrls();
    // Both presses succeed, yet only one address is opened: the script link is dropped when its
    // button is pressed.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://studio.test/privacy");
}

} // namespace
} // namespace mediation::test

// The test network's ads as a player at the window meets them: drawn over everything, closed
// by a click where the close button is drawn, a rewarded video paying only once its count is
// run, and placeholders standing where the banner and the rectangle are.
#include "mediation/TestAdOverlay.h"
#include "MediationFixture.h"
#include "engine/console/Console.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"
#include "mediation/AdCommands.h"

namespace mediation::test {
namespace {

class TestAdOverlayTest : public MediationFixture {
protected:
    /// What the layout hands a pointer at the middle of `name`, or nullptr when it is not drawn.
    engine::GameObject* under(const char* name) {
        layout.build(engine_.scenes(), 16.0f / 9.0f);
        auto r = layout.rectOf(name);
        return r ? layout.hitTest(r->center()) : nullptr;
    }
    bool clickClose() {
        engine::GameObject* hit = under("TestAdCloseBtn");
        if (!hit || hit->name() != "TestAdCloseBtn") return false;
        return hit->getComponent<engine::Button>()->press();
    }
    bool drawn(const char* name) { return layout.rectOf(name).has_value(); }
    engine::UiLayout layout;
};

TEST_F(TestAdOverlayTest, FullScreenAdsAreDrawnAndClosedByTheCloseButton) {
    AdHarbor& ah = startedController();
    engine::Console console{engine_};
    registerAdCommands(console);
    ASSERT_TRUE(console.execute("ad overlay on").ok());
    ASSERT_NE(TestAdOverlay::Find(), nullptr);
    TestAdOverlay& overlay = TestAdOverlay::Create();
    EXPECT_EQ(TestAdOverlay::Find(), &overlay) << "one overlay per process";
    run(0.1);
    EXPECT_FALSE(under("TestAdCloseBtn"));

    ASSERT_TRUE(ah.ShowInterstitial(true));
    run(1.2); // the controller's ad delay
    ASSERT_TRUE(network().isShowing());
    EXPECT_EQ(overlay.Kind->text(), "interstitial");
    EXPECT_TRUE(overlay.Countdown->text().empty());
    ASSERT_TRUE(clickClose());
    EXPECT_FALSE(network().isShowing());
    run(0.1);
    EXPECT_FALSE(under("TestAdCloseBtn"));

    // With the overlay gone the next ad is not refused.
    run(1.0);
    ah.ShowRewardedVideo();
    run(0.1);
    EXPECT_EQ(network().showingKind(), "rewarded video");

    ASSERT_TRUE(console.execute("ad overlay off").ok());
    run(0.1);
    EXPECT_EQ(TestAdOverlay::Find(), nullptr);
    EXPECT_FALSE(console.execute("ad overlay maybe").ok());
}

TEST_F(TestAdOverlayTest, ARewardedVideoCountsDownToItsRewardAndPaysNothingWhenClosedEarly) {
    AdHarbor& ah = startedController();
    TestAdOverlay& overlay = TestAdOverlay::Create();
    EventCounter paid(AdHarbor::OnRewardedVideoCompleted);
    run(1.0);
    ah.ShowRewardedVideo();
    run(2.05);
    ASSERT_TRUE(network().isShowing());
    EXPECT_EQ(overlay.Countdown->text(), "Reward in 3 s");
    EXPECT_EQ(paid.count, 0);
    run(3.1);
    EXPECT_EQ(paid.count, 1);
    EXPECT_FALSE(network().isShowing());

    // Closed before its end: no reward.
    run(1.0);
    ah.ShowRewardedVideo();
    run(1.0);
    ASSERT_TRUE(clickClose());
    run(6.0);
    EXPECT_EQ(paid.count, 1);
}

TEST_F(TestAdOverlayTest, BannerAndRectangleStandWhereTheSdkPutsThem) {
    AdHarbor& ah = startedController();
    TestAdOverlay::Create();
    ah.ShowBanner();
    ah.ShowMRECBanner();
    run(1.5);
    layout.build(engine_.scenes(), 16.0f / 9.0f);
    ASSERT_TRUE(drawn("TestAdBanner"));
    auto banner = layout.rectOf("TestAdBanner");
    EXPECT_NEAR(banner->y, 0, 1e-3) << "the settings dock the banner at the bottom";
    EXPECT_NEAR(banner->x + banner->width / 2, layout.canvasSize().x / 2, 1e-3);
    ASSERT_TRUE(drawn("TestAdMrec"));
    auto mrec = layout.rectOf("TestAdMrec");
    EXPECT_NEAR(mrec->x, 0, 1e-3) << "bottom left";
    EXPECT_NEAR(mrec->y, 0, 1e-3);

    ah.HideBanner(true);
    ah.HideMRECBanner();
    run(0.1);
    layout.build(engine_.scenes(), 16.0f / 9.0f);
    EXPECT_FALSE(drawn("TestAdBanner"));
    EXPECT_FALSE(drawn("TestAdMrec"));
}

} // namespace
} // namespace mediation::test

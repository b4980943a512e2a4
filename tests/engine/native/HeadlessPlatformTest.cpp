/*
 * Stands in for the user of the headless platform: a test shows an alert, presses a button by its
 * label with answer(), then checks what the callback received and what was logged. An alert stays
 * in pendingDialog() until a valid answer removes it. Share, review and browser calls are read
 * back from HeadlessPlatform, which records them. Another NativePlatform can take its place
 * through setPlatform() until null is set. All of this is reached through static NativeServices
 * functions, so every test starts and ends with a reset.
 */
#include "engine/core/Log.h"
#include "engine/native/NativeServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

class HeadlessPlatformTest : public ::testing::Test {
protected:
    void SetUp() override { NativeServices::reset(); }
    void TearDown() override { NativeServices::reset(); }

    struct Press {
        int index;
        std::string label;
    };
    // The returned callback holds a reference, so the vector must still exist whenever the alert
    // is answered.
    AlertCallback recordInto(std::vector<Press>& presses) {
        return [&presses](int index, const std::string& label) { presses.push_back({index, label}); };
    }
};

TEST_F(HeadlessPlatformTest, AnswerPressesTheMatchingButtonOfTheOldestAlert) {
    struct Case {
        const char* answer;
        bool accepted;
        int index;
        const char* label;
    };
    // Index is the button's position in the alert's list. "cancel" gives 1 and the label as the
    // button spells it, "Cancel", not as typed. The refused row's -1 and empty label are never
    // compared.
    const Case cases[] = {
        {"Purchase", true, 0, "Purchase"},
        {"cancel", true, 1, "Cancel"}, // letter case does not matter
        {"Maybe", false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        NativeServices::reset();
        // A new capture for each row keeps an earlier row's messages from satisfying the checks.
        LogCapture log;
        std::vector<Press> presses;
        NativePlatform& platform = NativeServices::platform();
        platform.showAlert({"Confirm your purchase", "Do you want to buy Gems?", {"Purchase", "Cancel"}}, recordInto(presses));
        EXPECT_TRUE(
            log.contains(LogLevel::Info, "native: alert 'Confirm your purchase' 'Do you want to buy Gems?' [Purchase|Cancel]"));

        EXPECT_EQ(platform.answer(c.answer), c.accepted);
        if (c.accepted) {
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(presses[0].index, c.index);
            EXPECT_EQ(presses[0].label, c.label);
            EXPECT_EQ(platform.pendingDialog(), nullptr);
        } else {
            // A label that matches no button must not reach the callback or use up the alert.
            EXPECT_TRUE(presses.empty());
            EXPECT_TRUE(log.contains(LogLevel::Error, "has no button 'Maybe' [Purchase|Cancel]"));
            ASSERT_NE(platform.pendingDialog(), nullptr); // still waiting for a valid answer
        }
    }
}

TEST_F(HeadlessPlatformTest, CallbackMayOpenTheNextAlertAndEmptyQueueIsAnError) {
    LogCapture log;
    NativePlatform& platform = NativeServices::platform();
    std::vector<Press> presses;
    // Opens the second alert while the first is still being answered. The new one must survive the
    // removal of the old one and be the one pending once answer() returns.
    platform.showAlert({"Confirm your purchase", "Buy?", {"Purchase", "Cancel"}}, [&](int, const std::string&) {
        platform.showAlert({"Item Purchased", "Done.", {}}, recordInto(presses));
    });

    ASSERT_TRUE(platform.answer("Purchase"));
    ASSERT_NE(platform.pendingDialog(), nullptr);
    EXPECT_EQ(platform.pendingDialog()->title, "Item Purchased");
    EXPECT_EQ(platform.pendingDialog()->buttons, std::vector<std::string>{"Ok"}); // buttonless alerts get "Ok"

    ASSERT_TRUE(platform.answer("Ok"));
    // Only the second alert records its presses, so the single entry is the supplied "Ok" button
    // at index 0.
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].index, 0);

    // The queue is now empty, so the same label is refused with an error.
    EXPECT_FALSE(platform.answer("Ok"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "native: no dialogue waits for an answer"));
}

TEST_F(HeadlessPlatformTest, ShareReviewAndBrowserAreLoggedAndRecorded) {
    LogCapture log;
    HeadlessPlatform& headless = NativeServices::headlessPlatform();
    // Must be set before share(), whose callback reports it.
    headless.setShareResult(ShareResult::Cancelled);
    NativePlatform& platform = NativeServices::platform();

    // Differs from the scripted result, so a callback that never runs is noticed.
    ShareResult reported = ShareResult::Done;
    platform.share({"Hashroom\n Get this game now , It is awesome !", "", "https://example.org/rate"},
                   [&](ShareResult r) { reported = r; });
    platform.requestReview();
    platform.openUrl("https://example.org/more");
    // An empty address gives a warning and is not recorded, which is why openedUrls() holds one
    // entry after two calls.
    platform.openUrl("");

    EXPECT_EQ(reported, ShareResult::Cancelled);
    ASSERT_EQ(headless.shares().size(), 1u);
    EXPECT_EQ(headless.shares()[0].url, "https://example.org/rate");
    EXPECT_EQ(headless.reviewRequests(), 1);
    EXPECT_EQ(headless.openedUrls(), std::vector<std::string>{"https://example.org/more"});
    EXPECT_TRUE(log.contains(LogLevel::Info, "native: review prompt"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "native: open 'https://example.org/more'"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "native: open without an address"));
}

TEST_F(HeadlessPlatformTest, InstalledBackendReplacesHeadlessUntilCleared) {
    // Leaves answer() alone, so the call below runs the base class version, which returns false
    // and logs one error.
    struct CountingPlatform : NativePlatform {
        int reviews = 0;
        void showAlert(NativeAlert, AlertCallback) override {}
        void share(ShareContent, ShareCallback) override {}
        void requestReview() override { ++reviews; }
        void openUrl(std::string_view) override {}
    };
    // The test keeps its own shared pointer so it can read the counter after handing the platform
    // over.
    auto installed = std::make_shared<CountingPlatform>();
    NativeServices::setPlatform(installed);
    NativeServices::platform().requestReview();
    EXPECT_EQ(installed->reviews, 1);
    EXPECT_EQ(NativeServices::headlessPlatform().reviewRequests(), 0);

    // Capture begins here so that the count of one error covers just the answer() call.
    LogCapture log;
    EXPECT_FALSE(NativeServices::platform().answer("Ok")); // a device answers its own dialogues
    EXPECT_EQ(log.count(LogLevel::Error), 1u);

    // Null brings the headless platform back, and its count goes from 0 to 1.
    NativeServices::setPlatform(nullptr);
    NativeServices::platform().requestReview();
    EXPECT_EQ(NativeServices::headlessPlatform().reviewRequests(), 1);
}

} // namespace
} // namespace engine

/*
 * Plays both sides of the notification service: tests schedule and cancel through
 * NotificationService, and script the user's answer and count prompts through
 * headlessNotifications(). Both accessors must reach the same state, so an answer set on one
 * decides what the other reports. Callback results are checked right after each call, so the
 * service has to call back before it returns. That state sits behind static NativeServices
 * functions and outlives a test, hence the reset around each one.
 */
#include "engine/core/Log.h"
#include "engine/native/NativeServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

constexpr int kAllOptions = NotificationOptions::Badge | NotificationOptions::Sound | NotificationOptions::Alert |
                            NotificationOptions::ProvidesAppSettings;

class HeadlessNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { NativeServices::reset(); }
    void TearDown() override { NativeServices::reset(); }

    // Keeps the order of scheduled(), which the replacement test relies on.
    static std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& n : NativeServices::notifications().scheduled()) out.push_back(n.id);
        return out;
    }
};

TEST_F(HeadlessNotificationsTest, PermissionIsAskedOnceAndDecidesScheduling) {
    struct Case {
        NotificationPermission answer;
        bool scheduled;
    };
    const Case cases[] = {
        {NotificationPermission::Authorized, true},
        {NotificationPermission::Provisional, true},
        {NotificationPermission::Denied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(notificationPermissionName(c.answer)));
        // SetUp runs once for the whole table, so each row resets again; otherwise the second row
        // would find the permission already decided.
        NativeServices::reset();
        NativeServices::headlessNotifications().setPermissionAnswer(c.answer);
        NotificationService& service = NativeServices::notifications();

        // Starts at a value other than the expected one, so a callback that never runs fails the
        // check.
        NotificationPermission read = NotificationPermission::Authorized;
        service.readPermission([&](NotificationPermission p) { read = p; });
        EXPECT_EQ(read, NotificationPermission::NotDetermined);

        NotificationPermission answered = NotificationPermission::NotDetermined;
        service.requestPermission(kAllOptions, true, [&](NotificationPermission p) { answered = p; });
        EXPECT_EQ(answered, c.answer);
        // Asking again reports the decision without a second prompt, even if the setting changed.
        NativeServices::headlessNotifications().setPermissionAnswer(NotificationPermission::NotDetermined);
        service.requestPermission(kAllOptions, true, [&](NotificationPermission p) { answered = p; });
        EXPECT_EQ(answered, c.answer);
        EXPECT_EQ(NativeServices::headlessNotifications().permissionPrompts(), 1);

        // Success is reported as an empty string; in the accepted rows a callback that never ran
        // would leave this text and fail.
        std::string error = "not called";
        service.schedule({"notification-default", "Hashroom", "Come back!", 86400, 86400},
                         [&](const std::string& e) { error = e; });
        EXPECT_EQ(error.empty(), c.scheduled) << error;
        EXPECT_EQ(service.scheduled().size(), c.scheduled ? 1u : 0u);
    }
}

TEST_F(HeadlessNotificationsTest, ScheduleReplacesSameIdAndCancelRemoves) {
    LogCapture log;
    NotificationService& service = NativeServices::notifications();
    // No permission was requested here, and scheduling is still expected to work: undecided does
    // not block it, only Denied does. The last two numbers are the delay and the repeat interval
    // in seconds, 0 meaning no repeat.
    service.schedule({"a", "T", "first", 10, 0}, {});
    service.schedule({"b", "T", "other", 20, 3600}, {});
    service.schedule({"a", "T", "second", 30, 0}, {});
    // The second "a" drops the first and goes to the end: a, then a b, then b a.
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(service.scheduled()[1].text, "second");
    EXPECT_TRUE(log.contains(LogLevel::Info, "native: notification 'b' 'T' 'other' after 20 s, every 3600 s"));

    // An unknown id must leave the list as it is.
    service.cancel("missing");
    service.cancel("b");
    EXPECT_EQ(ids(), std::vector<std::string>{"a"});
    service.cancelAll();
    EXPECT_TRUE(ids().empty());
}

} // namespace
} // namespace engine

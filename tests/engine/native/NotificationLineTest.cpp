// The short line scripts and CI read for each scheduled notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/native/NativeServices.h"

using namespace engine;

// A plain TEST has no fixture, so it resets the services itself at both ends. The permission is
// set directly, without a request.
TEST(NotificationLine, NamesIdIntervalInHoursAndText) {
    NativeServices::reset();
    NativeServices::headlessNotifications().setPermission(NotificationPermission::Authorized);
    struct Case {
        LocalNotification n;
        std::string line;
    };
    // Hours are seconds over 3600: 86400 gives 24 and 1800 gives 0.5. An interval of 0 switches to
    // the "in" form, which takes the delay instead: 7200 gives 2.
    const std::vector<Case> cases = {
        {{"notification-default", "Hashroom", "Come back!", 86400, 86400},
         "[notification] notification-default every 24 h: Come back!"},
        {{"half", "T", "Soon", 1800, 1800}, "[notification] half every 0.5 h: Soon"},
        {{"once", "T", "Just once", 7200, 0}, "[notification] once in 2 h: Just once"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        NativeServices::notifications().schedule(c.n, {});
        EXPECT_TRUE(log.contains(LogLevel::Info, c.line)) << c.line;
    }
    // A refused notification must print no such line, so the prefix alone is searched for.
    NativeServices::headlessNotifications().setPermission(NotificationPermission::Denied);
    LogCapture log;
    NativeServices::notifications().schedule({"refused", "T", "x", 10, 10}, {});
    EXPECT_FALSE(log.contains("[notification]"));
    NativeServices::reset();
}

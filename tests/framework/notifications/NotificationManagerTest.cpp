// The return-to-game notification on the headless notification service.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/native/NativeServices.h"
#include "framework/notifications/PB_NotificationManager.h"
#include "tests/framework/manager/FrameworkWorld.h"

using engine::NativeServices;
using engine::NotificationPermission;

namespace {

// Gives each test its own world and a log capture. start() brings the manager up as a scene would;
// the tests then read the schedule, the permission prompts and the log instead of waiting for a
// notification.
class Notifications : public ::testing::Test {
protected:
    hr_test::FrameworkWorld world;
    engine::LogCapture log;
    // Starts the game once: a scene with the manager, with `messages` when given.
    PB_NotificationManager* start(const std::vector<std::string>* messages = nullptr) {
        // The builder keeps the pointer, not a copy, and reads it when load() below builds the
        // scene. Null leaves the manager's own messages in place.
        world.scenes().registerScene("Start", [messages](engine::Scene&) {
            auto obj = PB_NotificationManager::Create();
            if (messages) obj->getComponent<PB_NotificationManager>()->Messages = *messages;
        });
        world.load("Start");
        // One frame more than load() runs, so the manager has started and scheduled before a test
        // looks.
        world.engine().step(1.0 / 60);
        return PB_NotificationManager::Instance();
    }
};

TEST_F(Notifications, AFirstStartAsksThenSchedulesOneRepeatingNotification) {
    PB_NotificationManager* m = start();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->TimeValue, 24);
    EXPECT_EQ(NativeServices::headlessNotifications().permissionPrompts(), 1);
    auto scheduled = NativeServices::notifications().scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].id, "notification-default");
    EXPECT_EQ(scheduled[0].title, engine::Application::productName());
    // 24 hours are 86400 seconds, for the repeat and for the first showing alike.
    EXPECT_EQ(scheduled[0].repeatSeconds, 24 * 3600.0);
    EXPECT_EQ(scheduled[0].fireAfterSeconds, 24 * 3600.0);
    EXPECT_TRUE(log.contains("Playbase: Notification access status: Authorized"));
    EXPECT_TRUE(log.contains("Playbase: Request to schedule notification finished successfully."));
    EXPECT_TRUE(log.contains("[notification] notification-default every 24 h: "));
}

TEST_F(Notifications, EveryStartCancelsTheOldScheduleAndALaterOneDoesNotAskAgain) {
    PB_NotificationManager* m = start();
    // Three more runs after the one at the start. Each replaces the schedule, so one entry
    // remains, and permission has already been given, so nobody is asked again.
    for (int i = 0; i < 3; ++i) m->InitNotificationManager();
    EXPECT_EQ(NativeServices::notifications().scheduled().size(), 1u);
    EXPECT_EQ(NativeServices::headlessNotifications().permissionPrompts(), 1);
}

TEST_F(Notifications, ADeniedPermissionIsOnlyLogged) {
    // Set before start(), since the manager asks as it comes up. A permission already denied is
    // not prompted for, hence the zero below.
    NativeServices::headlessNotifications().setPermission(NotificationPermission::Denied);
    start();
    EXPECT_TRUE(NativeServices::notifications().scheduled().empty());
    EXPECT_EQ(NativeServices::headlessNotifications().permissionPrompts(), 0);
    EXPECT_TRUE(log.contains("Playbase: Request to schedule notification failed with error. Error: "));
}

TEST_F(Notifications, TheBodyIsOneOfTheMessages) {
    const std::vector<std::string> one{"Only this"};
    PB_NotificationManager* m = start(&one);
    for (int i = 0; i < 5; ++i) {
        m->CreateAndScheduleNotification(3600);
        // Each call replaces the previous notification, so entry 0 is the latest one.
        EXPECT_EQ(NativeServices::notifications().scheduled().at(0).text, "Only this");
    }
    m->Messages = {"a", "b", "c"};
    std::set<std::string> seen;
    // If the three are picked at random with equal chance, 60 draws miss one of them less than
    // once in ten billion runs.
    for (int i = 0; i < 60; ++i) {
        m->CreateAndScheduleNotification(3600);
        seen.insert(NativeServices::notifications().scheduled().at(0).text);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(Notifications, NoMessagesOrABadIntervalScheduleNothing) {
    const std::vector<std::string> none;
    // The address of an empty list is not the same as null: it empties the messages, while null
    // would keep the manager's own.
    PB_NotificationManager* m = start(&none);
    EXPECT_TRUE(NativeServices::notifications().scheduled().empty());
    EXPECT_TRUE(log.contains("Playbase: No notification messages; nothing scheduled"));
    // With a usable message in place, only the interval can be what stops the schedule.
    m->Messages = {"x"};
    for (double interval : {0.0, -5.0}) {
        m->CreateAndScheduleNotification(interval);
        EXPECT_TRUE(NativeServices::notifications().scheduled().empty()) << interval;
    }
}

} // namespace

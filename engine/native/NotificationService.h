#pragma once
// Local notifications of the device: permission, scheduling and cancelling. Answers arrive on
// the main thread. Reach the active backend through NativeServices::notifications().

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Permission state of the application's notifications (platform values).
enum class NotificationPermission { NotDetermined = 0, Denied = 1, Authorized = 2, Provisional = 3 };

/// Name of a permission state: "NotDetermined", "Denied", "Authorized", "Provisional".
std::string_view notificationPermissionName(NotificationPermission permission);

/// What a permission request asks for (flags, combined with |).
namespace NotificationOptions {
constexpr int Badge = 1;
constexpr int Sound = 2;
constexpr int Alert = 4;
constexpr int ProvidesAppSettings = 32;
} // namespace NotificationOptions

/// One local notification. A second schedule with the same id replaces the first.
struct LocalNotification {
    std::string id;
    std::string title;
    std::string text;
    double fireAfterSeconds = 0; // from the moment it is scheduled
    double repeatSeconds = 0;    // 0: fires once
};

using PermissionCallback = std::function<void(NotificationPermission)>;
/// Empty text on success, otherwise the platform's error text.
using ScheduleCallback = std::function<void(const std::string& error)>;

class NotificationService {
public:
    virtual ~NotificationService() = default;

    /// Reads the current permission.
    virtual void readPermission(PermissionCallback onRead) = 0;
    /// Asks the player (only while NotDetermined), optionally after the platform's explanation.
    virtual void requestPermission(int options, bool explainFirst, PermissionCallback onAnswered) = 0;
    /// Schedules `notification`; `onScheduled` (may be empty) reports the outcome.
    virtual void schedule(LocalNotification notification, ScheduleCallback onScheduled) = 0;
    /// Removes the scheduled notification `id`; unknown ids are ignored.
    virtual void cancel(std::string_view id) = 0;
    /// Removes every scheduled notification of the application.
    virtual void cancelAll() = 0;
    /// The notifications scheduled now, in scheduling order.
    virtual std::vector<LocalNotification> scheduled() const = 0;
};

} // namespace engine

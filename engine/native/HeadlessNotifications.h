#pragma once
// Local notifications without a device: permission requests are answered by a setting
// (default granted), schedules are kept in a list and every request becomes an information line;
// a schedule also prints "[notification] <id> every <hours> h: <text>" ("in <hours> h" when it fires once).

#include "engine/native/NotificationService.h"

#include <vector>

namespace engine {

class HeadlessNotifications : public NotificationService {
public:
    /// Reports permission().
    void readPermission(PermissionCallback onRead) override;
    /// While NotDetermined the permission becomes permissionAnswer(); reports the permission.
    void requestPermission(int options, bool explainFirst, PermissionCallback onAnswered) override;
    /// Keeps the notification (replacing one with the same id); fails with an error text when
    /// the permission is Denied.
    void schedule(LocalNotification notification, ScheduleCallback onScheduled) override;
    void cancel(std::string_view id) override;
    void cancelAll() override;
    std::vector<LocalNotification> scheduled() const override { return scheduled_; }

    /// Current permission (starts NotDetermined).
    NotificationPermission permission() const { return permission_; }
    void setPermission(NotificationPermission permission) { permission_ = permission; }
    /// What the "player" answers to a permission request (default Authorized).
    NotificationPermission permissionAnswer() const { return answer_; }
    void setPermissionAnswer(NotificationPermission answer) { answer_ = answer; }
    /// Number of permission requests that asked the player.
    int permissionPrompts() const { return prompts_; }

private:
    NotificationPermission permission_ = NotificationPermission::NotDetermined;
    NotificationPermission answer_ = NotificationPermission::Authorized;
    std::vector<LocalNotification> scheduled_;
    int prompts_ = 0;
};

} // namespace engine

#pragma once
// Schedules the repeating local notification that invites the player back. At every start it
// cancels what it scheduled before, asks for permission when none was decided yet, and
// schedules "notification-default": the product name as title, a random text of Messages as
// body, repeating every TimeValue hours. TimeValue and Messages are content: the data asset
// "PelworthStudio/Notifications/Notifications".
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/native/NotificationService.h"
#include "framework/core/PersistentSingleton.h"

class PB_NotificationManager : public PersistentSingleton<PB_NotificationManager> {
public:
    static constexpr std::string_view ContentAsset = "PelworthStudio/Notifications/Notifications";
    static constexpr const char* NotificationId = "notification-default";

    /// A manager object "PB_NotificationManager" with its content loaded.
    static engine::Handle<engine::GameObject> Create(engine::Handle<engine::GameObject> parent = {});

    double TimeValue = 24;
    std::string Title;
    std::vector<std::string> Messages;

    /// Reads TimeValue and Messages; what is missing keeps its value (with a warning).
    void LoadContent(std::string_view assetPath);

    void InitNotificationManager();
    void RequestNotificationPermission();
    /// Schedules one notification repeating every `interval` seconds. Without messages, or with
    /// an interval that is not a positive number, nothing is scheduled (a warning says why).
    void CreateAndScheduleNotification(double interval);
    void OnPermissionStatusChange(engine::NotificationPermission newStatus);
    void UpdateTitleValue();

protected:
    void awake() override;
    void start() override;
};

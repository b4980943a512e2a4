/*
 * Turns the message texts and hour count of a data asset into a repeating local notification.
 * InitNotificationManager reads the permission through a callback, which may request it; the
 * answers to both, like OnPermissionStatusChange, lead to CreateAndScheduleNotification, where
 * messages and interval are checked. The callbacks hold a Handle instead of a raw pointer, so an
 * answer that comes after the manager is gone schedules nothing.
 */
#include "framework/notifications/PB_NotificationManager.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Rng.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/DataFile.h"
#include "framework/core/SharedUtils.h"

engine::Handle<engine::GameObject> PB_NotificationManager::Create(engine::Handle<engine::GameObject> parent) {
    engine::Handle<engine::GameObject> obj = engine::GameObject::create("PB_NotificationManager", parent);
    auto& manager = obj->addComponent<PB_NotificationManager>();
    // An inactive object skips the load and keeps the defaults: a TimeValue of 24 and no Messages.
    if (obj->activeSelf()) manager.LoadContent(ContentAsset);
    return obj;
}

void PB_NotificationManager::awake() { ClaimInstance(); }

void PB_NotificationManager::start() { InitNotificationManager(); }

void PB_NotificationManager::LoadContent(std::string_view assetPath) {
    std::optional<nlohmann::json> j = engine::DataFile::load(assetPath, "PB_NotificationManager",
                                                             "keeping its messages and interval");
    if (!j) return;
    // Each member is checked by itself, so a wrong type in one does not discard the other. Zero or
    // a negative number is accepted here and turned down only when scheduling.
    if (j->contains("TimeValue") && (*j)["TimeValue"].is_number()) TimeValue = (*j)["TimeValue"].get<double>();
    if (j->contains("Messages") && (*j)["Messages"].is_array()) {
        // The array replaces the list instead of extending it: ["Hi", "", 5] leaves just "Hi", and
        // an array without usable text leaves nothing to schedule.
        Messages.clear();
        for (const nlohmann::json& m : (*j)["Messages"])
            if (m.is_string() && !m.get<std::string>().empty()) Messages.push_back(m.get<std::string>());
    }
}

void PB_NotificationManager::InitNotificationManager() {
    engine::NotificationService& service = engine::NativeServices::notifications();
    service.cancelAll();
    engine::Handle<PB_NotificationManager> self(this);
    service.readPermission([self](engine::NotificationPermission status) {
        PB_NotificationManager* me = self.get();
        if (!me) return;
        if (status == engine::NotificationPermission::NotDetermined) me->RequestNotificationPermission();
        // Runs for every status, without waiting for the player's answer. The handle is resolved
        // again in case the manager went away during the request. 24 hours become 24 * 3600 =
        // 86400 seconds.
        if (PB_NotificationManager* still = self.get()) still->CreateAndScheduleNotification(still->TimeValue * 3600);
    });
}

void PB_NotificationManager::RequestNotificationPermission() {
    using namespace engine::NotificationOptions;
    engine::Handle<PB_NotificationManager> self(this);
    engine::NativeServices::notifications().requestPermission(
        Badge | Sound | Alert | ProvidesAppSettings, true, [self](engine::NotificationPermission status) {
            SharedUtils::ShowMessage_PB("Request for access finished.");
            SharedUtils::ShowMessage_PB("Notification access status: " + std::string(engine::notificationPermissionName(status)));
            if (status != engine::NotificationPermission::Authorized) return;
            if (PB_NotificationManager* me = self.get()) me->CreateAndScheduleNotification(me->TimeValue * 3600);
        });
}

void PB_NotificationManager::CreateAndScheduleNotification(double interval) {
    if (Messages.empty()) {
        SharedUtils::ShowWarning_PB("No notification messages; nothing scheduled");
        return;
    }
    // NaN is caught by the negated comparison, since NaN > 0 is false; infinity passes that test
    // and is caught by isfinite.
    if (!(interval > 0) || !std::isfinite(interval)) {
        SharedUtils::ShowWarning_PB("Notification interval must be a positive number of seconds; nothing scheduled");
        return;
    }
    // A generator of its own, seeded from the engine's so a seeded run picks the same text.
    engine::Rng rng(engine::Random::next());
    // Needs the empty check above: with three messages the call is range(0, 3), and the index has
    // to be 0, 1 or 2.
    const std::string& body = Messages[std::size_t(rng.range(0, int(Messages.size())))];
    engine::LocalNotification n;
    n.id = NotificationId;
    n.title = engine::Application::productName();
    n.text = body;
    n.fireAfterSeconds = interval;
    n.repeatSeconds = interval;
    engine::NativeServices::notifications().schedule(std::move(n), [](const std::string& error) {
        if (!error.empty()) SharedUtils::ShowMessage_PB("Request to schedule notification failed with error. Error: " + error);
        else SharedUtils::ShowMessage_PB("Request to schedule notification finished successfully.");
    });
}

void PB_NotificationManager::OnPermissionStatusChange(engine::NotificationPermission newStatus) {
    if (newStatus == engine::NotificationPermission::Authorized) CreateAndScheduleNotification(TimeValue * 3600);
}

void PB_NotificationManager::UpdateTitleValue() { Title = engine::Application::productName(); }

#pragma once
// Finds the native backends. Until a platform backend is installed the headless ones answer,
// so callers never check for null; look the services up when used instead of keeping them.
//
//   NativeServices::platform().showAlert({"Uhh Ohh !", "You don't have enough Coins.", {"Ok"}}, {});

#include "engine/native/HeadlessNotifications.h"
#include "engine/native/HeadlessPlatform.h"
#include "engine/native/NativePlatform.h"
#include "engine/native/NotificationService.h"

#include <memory>

namespace engine {

class NativeServices {
public:
    /// The installed platform backend, else the headless one.
    static NativePlatform& platform();
    /// The installed notification backend, else the headless one.
    static NotificationService& notifications();

    /// Installs a platform backend; nullptr returns to the headless one.
    static void setPlatform(std::shared_ptr<NativePlatform> platform);
    /// Installs a notification backend; nullptr returns to the headless one.
    static void setNotifications(std::shared_ptr<NotificationService> notifications);

    /// The headless backends (whether installed or not), for scripts and tests.
    static HeadlessPlatform& headlessPlatform();
    static HeadlessNotifications& headlessNotifications();

    /// Drops installed backends and starts fresh headless ones (pending dialogues, schedules and
    /// settings are forgotten).
    static void reset();
};

} // namespace engine

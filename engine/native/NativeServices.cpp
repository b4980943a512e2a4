/*
 * Holds the process-wide backends and picks one at each lookup: the installed backend if there is
 * one, else the headless one. Installing a backend leaves the headless one and its state in place,
 * ready for when the slot is emptied again.
 */
#include "engine/native/NativeServices.h"

namespace engine {

namespace {

struct Slots {
    std::shared_ptr<NativePlatform> platform;
    std::shared_ptr<NotificationService> notifications;
    std::unique_ptr<HeadlessPlatform> headlessPlatform = std::make_unique<HeadlessPlatform>();
    std::unique_ptr<HeadlessNotifications> headlessNotifications = std::make_unique<HeadlessNotifications>();
};

// Built on the first call, so lookups work even during the start-up of other static objects.
Slots& slots() {
    static Slots instance;
    return instance;
}

} // namespace

NativePlatform& NativeServices::platform() {
    Slots& s = slots();
    return s.platform ? *s.platform : *s.headlessPlatform;
}

NotificationService& NativeServices::notifications() {
    Slots& s = slots();
    return s.notifications ? *s.notifications : *s.headlessNotifications;
}

void NativeServices::setPlatform(std::shared_ptr<NativePlatform> platform) { slots().platform = std::move(platform); }

void NativeServices::setNotifications(std::shared_ptr<NotificationService> notifications) {
    slots().notifications = std::move(notifications);
}

HeadlessPlatform& NativeServices::headlessPlatform() { return *slots().headlessPlatform; }

HeadlessNotifications& NativeServices::headlessNotifications() { return *slots().headlessNotifications; }

// The old headless objects are destroyed here, so references obtained before a reset must not be
// used after it.
void NativeServices::reset() {
    Slots& s = slots();
    s.platform.reset();
    s.notifications.reset();
    s.headlessPlatform = std::make_unique<HeadlessPlatform>();
    s.headlessNotifications = std::make_unique<HeadlessNotifications>();
}

} // namespace engine

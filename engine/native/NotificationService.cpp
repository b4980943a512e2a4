/*
 * Turns permission states into fixed names for log lines; a value outside the enum gives
 * "Unknown".
 */
#include "engine/native/NotificationService.h"

namespace engine {

std::string_view notificationPermissionName(NotificationPermission permission) {
    switch (permission) {
    case NotificationPermission::NotDetermined: return "NotDetermined";
    case NotificationPermission::Denied: return "Denied";
    case NotificationPermission::Authorized: return "Authorized";
    case NotificationPermission::Provisional: return "Provisional";
    }
    return "Unknown";
}

} // namespace engine

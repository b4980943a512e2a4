/*
 * Answers notification calls from memory: a stored permission decides whether a schedule is
 * accepted, and accepted notifications stay in a list until they are cancelled or replaced. No
 * timer runs here, so none of them fires or leaves the list by itself. Callbacks run before the
 * call that received them returns.
 */
#include "engine/native/HeadlessNotifications.h"

#include "engine/core/Log.h"

#include <sstream>

namespace engine {

void HeadlessNotifications::readPermission(PermissionCallback onRead) {
    if (onRead) onRead(permission_);
}

void HeadlessNotifications::requestPermission(int options, bool explainFirst, PermissionCallback onAnswered) {
    // Like a device, the player is asked only once; later requests report the decision.
    if (permission_ == NotificationPermission::NotDetermined) {
        // Only NotDetermined gets here, so setPermission(NotDetermined) makes the next request ask
        // again.
        permission_ = answer_;
        ++prompts_;
        Log::info("native: notification permission asked (options " + std::to_string(options) +
                  (explainFirst ? ", explained first" : "") + ") -> " + std::string(notificationPermissionName(permission_)));
    }
    if (onAnswered) onAnswered(permission_);
}

void HeadlessNotifications::schedule(LocalNotification notification, ScheduleCallback onScheduled) {
    // Only Denied refuses: a schedule made while still NotDetermined is accepted without an
    // earlier request.
    if (permission_ == NotificationPermission::Denied) {
        Log::info("native: notification '" + notification.id + "' refused: permission denied");
        if (onScheduled) onScheduled("Notification permission denied");
        return;
    }
    std::ostringstream line;
    line << "native: notification '" << notification.id << "' '" << notification.title << "' '" << notification.text << "' after "
         << notification.fireAfterSeconds << " s";
    if (notification.repeatSeconds > 0) line << ", every " << notification.repeatSeconds << " s";
    Log::info(line.str());
    // The short form scripts and CI read: "[notification] <id> every <hours> h: <text>".
    std::ostringstream brief;
    brief << "[notification] " << notification.id;
    // Seconds are printed as hours: a repeat of 5400 gives "every 1.5 h", a single shot after 1800
    // gives "in 0.5 h".
    if (notification.repeatSeconds > 0) brief << " every " << notification.repeatSeconds / 3600.0 << " h";
    else brief << " in " << notification.fireAfterSeconds / 3600.0 << " h";
    brief << ": " << notification.text;
    Log::info(brief.str());
    // Erasing before appending keeps ids unique and puts a rescheduled notification last, in
    // scheduling order.
    std::erase_if(scheduled_, [&](const LocalNotification& n) { return n.id == notification.id; });
    scheduled_.push_back(std::move(notification));
    if (onScheduled) onScheduled(std::string());
}

void HeadlessNotifications::cancel(std::string_view id) {
    // An unknown id erases nothing and leaves no log line.
    if (std::erase_if(scheduled_, [&](const LocalNotification& n) { return n.id == id; }) == 0) return;
    Log::info("native: notification '" + std::string(id) + "' cancelled");
}

void HeadlessNotifications::cancelAll() {
    Log::info("native: all notifications cancelled (" + std::to_string(scheduled_.size()) + ")");
    scheduled_.clear();
}

} // namespace engine

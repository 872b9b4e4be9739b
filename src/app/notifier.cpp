/*
 * Shows system notifications behind a cached permission that is settled on the first call and
 * dropped again when showing fails.
 */
#include "app/notifier.hpp"

#include "app/ports/platform.hpp"

namespace brightfold {

void Notifier::notifyUser(const std::string& title, const std::string& body) {
    if (permission_ == Permission::unknown) {
        auto current = platform_.notificationPermission();
        if (!current) return;  // the query failed: stay unknown, ask next time
        // The current state is queried first, so the user is prompted only when permission is not
        // already granted.
        if (*current == NotificationPermission::granted) {
            permission_ = Permission::granted;
        } else {
            auto answer = platform_.requestNotificationPermission();
            if (!answer) return;
            permission_ = *answer == NotificationPermission::granted ? Permission::granted
                                                                     : Permission::refused;
        }
    }
    // A cached refusal ends here on every later call, without asking the platform.
    if (permission_ != Permission::granted) return;
    if (!platform_.showNotification(title, body)) permission_ = Permission::unknown;
}

}  // namespace brightfold

// Four reminders scheduled again at every start (1, 3, 7 and 14 days on),
// each on its own channel: a player who comes back daily never sees them.
#pragma once
#include <string>
#include <vector>

#include "core/wall_clock.h"
#include "platform/behaviour.h"
#include "platform/notifications.h"

namespace motos {

inline constexpr const char* kNotificationsFileName = "notifications.db";

class NotificationManager : public Behaviour {
  MOTOS_COMPONENT(NotificationManager)

  int idNotificationCoins = 870101;
  int idNotificationMerge = 870102;
  int idNotificationHello = 870103;
  int idNotificationReturn = 870104;
  // What was last scheduled.
  ScheduledNotification notificationCoins, notificationMerge, notificationHello, notificationReturn;

  void Start() override;
  // Delivers what fell due, then registers the four channels and schedules
  // the four reminders from `now`.
  void ScheduleReminders(NotificationService& service, UtcTime now);
};

// Lines "ID<TAB>CHANNEL<TAB>FIRE TIME (UTC)<TAB>TITLE" of DIR/notifications.db,
// soonest first. Never writes the file. False with `error` when it cannot be read.
bool NotificationListing(const std::string& data_dir, std::vector<std::string>* lines, std::string* error);

}  // namespace motos

/*
 * Schedules four reminder notifications at start and can list the stored ones. Start opens the
 * store in the data folder and runs ScheduleReminders as one batch, which delivers what is due and
 * then registers a channel and schedules a notification for each row of a table. Titles and texts
 * are translated at that moment, so the language table should be loaded before Start.
 * NotificationListing reads the same store without writing to it.
 */
#include "services/notification_manager.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "services/localization.h"

namespace motos {

MOTOS_REGISTER(NotificationManager) {
  t.Field("idNotificationCoins", &NotificationManager::idNotificationCoins)
      .Field("idNotificationMerge", &NotificationManager::idNotificationMerge)
      .Field("idNotificationHello", &NotificationManager::idNotificationHello)
      .Field("idNotificationReturn", &NotificationManager::idNotificationReturn);
}

void NotificationManager::Start() {
  Log("start NotificationManager");
  const std::string& dir = E().options().data_dir;
  // With an empty folder the path below would become "/notifications.db", at the root of the file
  // system.
  if (dir.empty()) {
    Log("notifications: no data folder, nothing scheduled");
    return;
  }
  NotificationService service;
  service.Open(dir + "/" + kNotificationsFileName);
  // One transaction: the four reminders cost one commit at every start.
  service.Batch([&] { ScheduleReminders(service, NowUtc()); });
}

void NotificationManager::ScheduleReminders(NotificationService& service, UtcTime now) {
  // Must come first: the loop below schedules the same ids again with later fire times.
  service.DeliverDue(now);
  // Per row: channel name, channel description, title, text.
  static const char* const kReminderLocalizedKeys[4][4] = {
      {"notif_coins_name", "notif_coins_description", "notif_coins_title", "notif_coins_text"},
      {"notif_merge_name", "notif_merge_description", "notif_merge_title", "notif_merge_text"},
      {"notif_hello_name", "notif_hello_description", "notif_hello_title", "notif_hello_text"},
      {"notif_return_name", "notif_return_description", "notif_return_title", "notif_return_text"}};
  struct Row {
    const char* channel;
    const char* const* keys;
    int days;
    int id;
    // Points at this object's member for the reminder, so one loop can fill all four.
    ScheduledNotification* copy;
  } rows[] = {{"coins", kReminderLocalizedKeys[0], 1, idNotificationCoins, &notificationCoins},
              {"merge", kReminderLocalizedKeys[1], 3, idNotificationMerge, &notificationMerge},
              {"hello", kReminderLocalizedKeys[2], 7, idNotificationHello, &notificationHello},
              {"return", kReminderLocalizedKeys[3], 14, idNotificationReturn, &notificationReturn}};
  for (const Row& r : rows) {
    NotificationChannel channel;
    channel.id = r.channel;
    channel.name = Tr(r.keys[0]);
    channel.description = Tr(r.keys[1]);
    channel.importance = 2;             // low
    channel.lockscreen_visibility = 1;  // public
    channel.can_bypass_dnd = false;
    channel.can_show_badge = false;
    channel.enable_lights = false;
    channel.enable_vibration = false;
    service.RegisterChannel(channel);

    ScheduledNotification n;
    n.id = r.id;
    n.channel = r.channel;
    n.title = Tr(r.keys[2]);
    n.text = Tr(r.keys[3]);
    n.small_icon = "small_icon_v8_512";
    n.large_icon = "icono_aplicacionv8_1024";
    n.auto_cancel = true;
    n.color = {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    // All rows count from the same now: a start on Monday at 10:00 UTC puts "coins" on Tuesday and
    // "merge" on Thursday, both at 10:00.
    n.fire_time = now + std::chrono::days(r.days);
    *r.copy = n;
    service.Schedule(n);
  }
}

bool NotificationListing(const std::string& data_dir, std::vector<std::string>* lines, std::string* error) {
  NotificationService service;
  if (!service.OpenReadOnly(data_dir + "/" + kNotificationsFileName, error)) return false;
  // Lines are added after whatever the caller's list already holds; when opening fails the list is
  // left untouched.
  for (const auto& n : service.List())
    lines->push_back(std::to_string(n.id) + "\t" + n.channel + "\t" + UtcIsoText(n.fire_time) + "\t" + n.title);
  return true;
}

}  // namespace motos

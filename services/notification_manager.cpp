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
  service.DeliverDue(now);
  struct Row {
    const char* channel;
    const char* key;  // text keys: notif_<key>_name, _description, _title, _text
    int days;
    int id;
    ScheduledNotification* copy;
  } rows[] = {{"coins", "coins", 1, idNotificationCoins, &notificationCoins},
              {"merge", "merge", 3, idNotificationMerge, &notificationMerge},
              {"hello", "hello", 7, idNotificationHello, &notificationHello},
              {"return", "return", 14, idNotificationReturn, &notificationReturn}};
  for (const Row& r : rows) {
    const std::string key = std::string("notif_") + r.key;
    NotificationChannel channel;
    channel.id = r.channel;
    channel.name = Tr(key + "_name");
    channel.description = Tr(key + "_description");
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
    n.title = Tr(key + "_title");
    n.text = Tr(key + "_text");
    n.small_icon = "small_icon_v8_512";
    n.large_icon = "icono_aplicacionv8_1024";
    n.auto_cancel = true;
    n.color = {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    n.fire_time = now + std::chrono::days(r.days);
    *r.copy = n;
    service.Schedule(n);
  }
}

bool NotificationListing(const std::string& data_dir, std::vector<std::string>* lines, std::string* error) {
  NotificationService service;
  if (!service.OpenReadOnly(data_dir + "/" + kNotificationsFileName, error)) return false;
  for (const auto& n : service.List())
    lines->push_back(std::to_string(n.id) + "\t" + n.channel + "\t" + UtcIsoText(n.fire_time) + "\t" + n.title);
  return true;
}

}  // namespace motos

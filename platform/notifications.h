// The device's local notification service: channels, and notifications
// scheduled under explicit identifiers, kept in a small SQLite file of the
// player's folder. Delivering one here means logging it: a desktop has no tray
// we can rely on, and a phone build swaps in the system's service.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace motos {

using NotificationTime = std::chrono::sys_seconds;

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;             // none 0, low 2, default 3, high 4
    int lockscreen_visibility = 0;  // secret -1, private 0, public 1
    bool can_bypass_dnd = false;
    bool can_show_badge = true;
    bool enable_lights = false;
    bool enable_vibration = false;
};

struct ScheduledNotification {
    int id = 0;
    std::string channel;
    std::string title;
    std::string text;
    NotificationTime fire_time{};
    std::string small_icon;
    std::string large_icon;
    bool auto_cancel = false;
    std::array<float, 4> color{0, 0, 0, 0};  // red, green, blue, alpha
};

enum class NotificationsStatus {
    kOpened,       // an existing file was read
    kCreated,      // there was none: a fresh one
    kRecovered,    // the file was damaged or foreign: kept aside, fresh one made
    kUnavailable,  // nothing could be opened: every call fails
};

struct NotificationsOpenResult {
    NotificationsStatus status = NotificationsStatus::kUnavailable;
    std::string message;      // for the log
    std::string moved_aside;  // kRecovered only
};

// One thread at a time (the game's main thread).
class NotificationService {
public:
    using LogSink = std::function<void(const std::string&)>;

    NotificationService();
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Opens or creates the file. One that is not ours or not intact is renamed
    // to "<path>.damaged-YYYYMMDD-HHMMSS" (with its journals), reported in one
    // line and replaced by an empty one. Lines go to `log`, else the game's log.
    NotificationsOpenResult Open(const std::string& path, LogSink log = {});
    // Opens an existing file without ever writing to or moving it (listing).
    // A missing file is an empty schedule. False with `error` when unreadable.
    bool OpenReadOnly(const std::string& path, std::string* error);
    void Close();
    bool IsOpen() const;

    // Registering an existing id again updates it.
    // Runs `changes` (calls of the operations here) in one transaction: one
    // commit, one trip to the disk, instead of one per change. Either all
    // reach the file or none does (false, with a log line). Without a
    // writable file the changes run as they would on their own.
    bool Batch(const std::function<void()>& changes);

    bool RegisterChannel(const NotificationChannel& channel);
    std::vector<NotificationChannel> Channels() const;
    // Replaces a notification already scheduled under the same id. The
    // channel must be registered.
    bool Schedule(const ScheduledNotification& notification);
    bool Cancel(int id);
    bool CancelAll();
    // Ordered by fire time, then id.
    std::vector<ScheduledNotification> List() const;
    // Notifications whose fire time is at or before `now`: logged as
    // delivered, removed, and returned.
    std::vector<ScheduledNotification> DeliverDue(NotificationTime now);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "2026-12-24T10:35:00Z"
std::string UtcIsoText(NotificationTime t);

}  // namespace motos

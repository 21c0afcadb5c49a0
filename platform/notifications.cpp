/*
 * Keeps notification channels and scheduled notifications in one SQLite file and turns due ones
 * into log lines. Open() inspects the whole file first, moves a damaged one aside and creates the
 * tables where there are none; OpenReadOnly() makes the same inspection but changes nothing. The
 * write operations then share the single connection held in Impl and return false unless it is
 * open and writable. Batch() wraps several of them in one transaction, and DeliverDue() is built
 * from List() and Cancel().
 */
#include "platform/notifications.h"

#include "platform/damaged_file.h"
#include "platform/log.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

namespace motos {
namespace fs = std::filesystem;

namespace {

// Inspect() accepts no other number. kCreateSchema writes it as a literal, so the two have to
// change together.
constexpr int kSchemaVersion = 1;

// A single transaction, so that a failure halfway can be rolled back to a file with no tables.
// Inspect() knows these three table names, and a table added here has to be added there too, or
// the next Open() takes the file for a foreign one.
constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO meta(name, value) VALUES('schema_version', 1);"
    "CREATE TABLE channels(id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL,"
    " importance INTEGER NOT NULL, visibility INTEGER NOT NULL, bypass_dnd INTEGER NOT NULL,"
    " badge INTEGER NOT NULL, lights INTEGER NOT NULL, vibration INTEGER NOT NULL);"
    "CREATE TABLE notifications(id INTEGER PRIMARY KEY, channel TEXT NOT NULL, title TEXT NOT NULL,"
    " text TEXT NOT NULL, fire_time INTEGER NOT NULL, small_icon TEXT NOT NULL,"
    " large_icon TEXT NOT NULL, auto_cancel INTEGER NOT NULL, color_r REAL NOT NULL,"
    " color_g REAL NOT NULL, color_b REAL NOT NULL, color_a REAL NOT NULL);"
    "COMMIT;";

// ReadChannels() picks columns by position, so a change of order here has to be repeated there.
constexpr const char* kSelectChannels =
    "SELECT id, name, description, importance, visibility, bypass_dnd, badge, lights, vibration"
    " FROM channels ORDER BY id";
// The id settles ties between equal fire times, which keeps the order repeatable. The column order
// has to match the `types` array in ReadNotifications().
constexpr const char* kSelectNotifications =
    "SELECT id, channel, title, text, fire_time, small_icon, large_icon, auto_cancel,"
    " color_r, color_g, color_b, color_a FROM notifications ORDER BY fire_time, id";

// Owns one prepared statement and finalizes it at the end of its scope. That matters for closing:
// sqlite3_close refuses a connection that still has statements. Copying is off because two owners
// would finalize the same statement twice.
class Statement {
public:
    // On failure SQLite leaves stmt_ null, which sqlite3_finalize accepts, and rc_ keeps the
    // reason for ok() and rc().
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    // Parameters count from 1, while result columns count from 0. SQLITE_TRANSIENT has SQLite copy
    // the bytes, so the string need not outlive this call.
    void Text(int i, const std::string& s) {
        sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, long long v) { sqlite3_bind_int64(stmt_, i, v); }
    void Real(int i, double v) { sqlite3_bind_double(stmt_, i, v); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string ColumnText(sqlite3_stmt* s, int i) {
    // The text is fetched before its byte count, because fetching may convert the value and the
    // count must be that of the converted text. A NULL column becomes an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

bool IsDamage(int rc) {
    // Extended codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT. Codes outside these three, such as a locked file, say nothing
    // against the contents.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Each row read back is checked: the file is outside data.
bool ReadChannels(sqlite3* db, std::vector<NotificationChannel>& out, std::string& why) {
    Statement q(db, kSelectChannels);
    if (!q.ok()) {
        why = std::string("channels: ") + sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = q.get();
        // SQLite does not hold a column to its declared type, so an INTEGER column may contain
        // text. The stored type of each value is therefore tested before it is converted.
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_TEXT ||
            sqlite3_column_type(s, 2) != SQLITE_TEXT) {
            why = "a channel of unexpected types";
            return false;
        }
        // Columns 3 to 8 are the two levels and the four flags; for a flag, any nonzero number
        // reads as true.
        for (int i = 3; i < 9; ++i)
            if (sqlite3_column_type(s, i) != SQLITE_INTEGER) {
                why = "a channel of unexpected types";
                return false;
            }
        NotificationChannel c;
        c.id = ColumnText(s, 0);
        c.name = ColumnText(s, 1);
        c.description = ColumnText(s, 2);
        c.importance = sqlite3_column_int(s, 3);
        c.lockscreen_visibility = sqlite3_column_int(s, 4);
        c.can_bypass_dnd = sqlite3_column_int(s, 5) != 0;
        c.can_show_badge = sqlite3_column_int(s, 6) != 0;
        c.enable_lights = sqlite3_column_int(s, 7) != 0;
        c.enable_vibration = sqlite3_column_int(s, 8) != 0;
        out.push_back(std::move(c));
    }
    // The loop ends on anything that is not a row. SQLITE_DONE alone means the table was read to
    // its end; another code is an error partway.
    if (rc != SQLITE_DONE) {
        why = std::string("channels: ") + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// Appends row by row, so after a false return `out` may hold the rows that came before the bad
// one.
bool ReadNotifications(sqlite3* db, std::vector<ScheduledNotification>& out, std::string& why) {
    Statement q(db, kSelectNotifications);
    if (!q.ok()) {
        why = std::string("notifications: ") + sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = q.get();
        // The expected types in the order of kSelectNotifications. A whole number such as 0 in a
        // REAL column still reads back as SQLITE_FLOAT, so plain colours pass.
        const int types[] = {SQLITE_INTEGER, SQLITE_TEXT, SQLITE_TEXT,  SQLITE_TEXT,
                             SQLITE_INTEGER, SQLITE_TEXT, SQLITE_TEXT,  SQLITE_INTEGER,
                             SQLITE_FLOAT,   SQLITE_FLOAT, SQLITE_FLOAT, SQLITE_FLOAT};
        for (int i = 0; i < 12; ++i)
            if (sqlite3_column_type(s, i) != types[i]) {
                why = "a notification of unexpected types";
                return false;
            }
        const long long id = sqlite3_column_int64(s, 0);
        // The key column holds 64 bits but the field is an int: 3000000000 is above INT_MAX and is
        // refused here, where the cast below would turn it into some other identifier.
        if (id < INT_MIN || id > INT_MAX) {
            why = "a notification identifier out of range";
            return false;
        }
        ScheduledNotification n;
        n.id = static_cast<int>(id);
        n.channel = ColumnText(s, 1);
        n.title = ColumnText(s, 2);
        n.text = ColumnText(s, 3);
        // Whole seconds since the Unix epoch, the same count that Schedule() stores.
        n.fire_time = NotificationTime(std::chrono::seconds(sqlite3_column_int64(s, 4)));
        n.small_icon = ColumnText(s, 5);
        n.large_icon = ColumnText(s, 6);
        n.auto_cancel = sqlite3_column_int(s, 7) != 0;
        for (int i = 0; i < 4; ++i) n.color[i] = static_cast<float>(sqlite3_column_double(s, 8 + i));
        out.push_back(std::move(n));
    }
    if (rc != SQLITE_DONE) {
        why = std::string("notifications: ") + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// What Inspect() concludes, and so what Open() does: kGood is used as it is, kEmpty gets the
// tables, kDamaged is moved aside and replaced, kUnusable is left where it is and the open fails.
enum class Finding { kGood, kEmpty, kDamaged, kUnusable };

// Reads everything without writing.
Finding Inspect(sqlite3* db, std::string& why) {
    std::set<std::string> tables;
    {
        // Opening a connection does not yet read the file, so one that is no database shows itself
        // at this first query.
        Statement q(db, "SELECT type, name FROM sqlite_master");
        if (!q.ok()) {
            why = std::string("cannot read it as a database: ") + sqlite3_errmsg(db);
            return IsDamage(q.rc()) ? Finding::kDamaged : Finding::kUnusable;
        }
        int rc;
        while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
            const std::string type = ColumnText(q.get(), 0);
            const std::string name = ColumnText(q.get(), 1);
            // Apart from the three tables, only the indexes SQLite makes by itself for the TEXT
            // primary keys are accepted. A view, a trigger or another table marks the file as
            // foreign.
            if (type == "table" && (name == "meta" || name == "channels" || name == "notifications")) {
                tables.insert(name);
            } else if (!(type == "index" && name.rfind("sqlite_autoindex_", 0) == 0)) {
                why = "not a notification file (unexpected " + type + ")";
                return Finding::kDamaged;
            }
        }
        if (rc != SQLITE_DONE) {
            why = std::string("cannot read it as a database: ") + sqlite3_errmsg(db);
            return IsDamage(rc) ? Finding::kDamaged : Finding::kUnusable;
        }
    }
    if (tables.empty()) return Finding::kEmpty;
    // Only the three known names can enter the set, so a size of 3 means that all are there.
    if (tables.size() != 3) {
        why = "not a notification file (tables missing)";
        return Finding::kDamaged;
    }
    {
        Statement q(db, "SELECT value FROM meta WHERE name = 'schema_version'");
        // The order of the tests matters: the column is read only once a row has arrived. A
        // missing row, a wrong type and a different version all end the same way.
        if (!q.ok() || sqlite3_step(q.get()) != SQLITE_ROW ||
            sqlite3_column_type(q.get(), 0) != SQLITE_INTEGER ||
            sqlite3_column_int64(q.get(), 0) != kSchemaVersion) {
            why = "no schema version this game reads";
            return Finding::kDamaged;
        }
    }
    // The rows are read for their checks and then dropped; List() and Channels() read them again
    // from the file.
    std::vector<NotificationChannel> channels;
    std::vector<ScheduledNotification> notes;
    if (!ReadChannels(db, channels, why) || !ReadNotifications(db, notes, why)) return Finding::kDamaged;
    return Finding::kGood;
}


}  // namespace

struct NotificationService::Impl {
    sqlite3* db = nullptr;
    bool read_only = false;
    LogSink log;

    void Say(const std::string& line) const {
        if (log) log(line);
        else Log(line);
    }
    // Any Statement on this connection has to be gone by now, or sqlite3_close fails. The null
    // pointer marks the service as closed and makes a second call harmless.
    void CloseDb() {
        if (db) sqlite3_close(db);
        db = nullptr;
    }
    bool Writable() const { return db && !read_only; }
    // For statements that return no rows: SQLITE_DONE is success and everything else is logged. If
    // preparing failed, the step is skipped and the message is still the one from preparing.
    bool Run(Statement& q, const char* what) const {
        if (!q.ok() || sqlite3_step(q.get()) != SQLITE_DONE) {
            Say(std::string("notifications: cannot ") + what + ": " + sqlite3_errmsg(db));
            return false;
        }
        return true;
    }
};

NotificationService::NotificationService() : impl_(std::make_unique<Impl>()) {}
// Impl has no destructor that closes the connection, so it is done here.
NotificationService::~NotificationService() { Close(); }

void NotificationService::Close() { impl_->CloseDb(); }
bool NotificationService::IsOpen() const { return impl_->db != nullptr; }

NotificationsOpenResult NotificationService::Open(const std::string& path, LogSink log) {
    Close();
    impl_->log = std::move(log);
    impl_->read_only = false;
    NotificationsOpenResult result;
    std::error_code ec;
    // Taken before the open below, which creates a missing file. A file of zero bytes counts as
    // not there, so its result is kCreated.
    const bool existed = fs::exists(path, ec) && fs::file_size(path, ec) > 0;

    auto open = [&]() -> bool {
        if (sqlite3_open_v2(path.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            // SQLite usually hands out a connection even when opening fails. The message is read
            // from it first, and then it still has to be closed.
            result.message = "notifications: cannot open " + path + ": " + sqlite3_errmsg(impl_->db);
            impl_->CloseDb();
            return false;
        }
        // Waits up to two seconds for a lock held by another connection before a call fails as
        // busy.
        sqlite3_busy_timeout(impl_->db, 2000);
        return true;
    };
    // The common way out on failure. Callers set result.message first, since it is logged here.
    auto unavailable = [&]() {
        impl_->CloseDb();
        result.status = NotificationsStatus::kUnavailable;
        impl_->Say(result.message);
        return result;
    };
    if (!open()) return unavailable();

    std::string why;
    Finding f = Inspect(impl_->db, why);
    // The file may be intact and just unreadable at the moment, so it is not moved.
    if (f == Finding::kUnusable) {
        result.message = "notifications: cannot read " + path + ": " + why;
        return unavailable();
    }
    if (f == Finding::kDamaged) {
        // The connection goes before the rename, so that nothing holds the file or its journals
        // while they move. The open() further down then creates a new file under the old path.
        impl_->CloseDb();
        std::string err;
        if (!MoveDamagedAside(path, result.moved_aside, err)) {
            result.message = "notifications: " + path + " is damaged (" + why + ") and cannot be moved aside: " + err;
            return unavailable();
        }
        result.status = NotificationsStatus::kRecovered;
        result.message = "notifications: " + path + " is damaged (" + why + "), kept as " + result.moved_aside +
                         "; starting with no notifications";
        if (!open()) return unavailable();
        // The new file has no tables, so a second inspection is skipped and the schema is created
        // below.
        f = Finding::kEmpty;
    } else {
        result.status = (f == Finding::kGood && existed) ? NotificationsStatus::kOpened : NotificationsStatus::kCreated;
    }
    if (f == Finding::kEmpty && sqlite3_exec(impl_->db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The error text is taken before the ROLLBACK, which would overwrite it. The rollback is
        // needed because the BEGIN inside kCreateSchema may still be in force.
        result.message = "notifications: cannot create " + path + ": " + sqlite3_errmsg(impl_->db);
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return unavailable();
    }
    if (result.status == NotificationsStatus::kRecovered) impl_->Say(result.message);
    return result;
}

// After a true return the service may still be closed: with a missing or empty file db stays null,
// and Channels() and List() give empty lists.
bool NotificationService::OpenReadOnly(const std::string& path, std::string* error) {
    Close();
    impl_->read_only = true;
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;  // nothing was ever scheduled
    if (sqlite3_open_v2(path.c_str(), &impl_->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error) *error = "cannot open " + path + ": " + sqlite3_errmsg(impl_->db);
        impl_->CloseDb();
        return false;
    }
    std::string why;
    Finding f = Inspect(impl_->db, why);
    if (f == Finding::kDamaged || f == Finding::kUnusable) {
        if (error) *error = path + " cannot be read (" + why + ")";
        impl_->CloseDb();
        return false;
    }
    // Without a connection List() returns nothing quietly; with one it would log an error about
    // the absent table.
    if (f == Finding::kEmpty) impl_->CloseDb();  // an empty file: an empty schedule
    return true;
}

bool NotificationService::Batch(const std::function<void()>& changes) {
    // Autocommit is off inside a transaction, so a nested Batch() lands here and joins the outer
    // one, whose COMMIT decides for both. SQLite would refuse a second BEGIN.
    if (!impl_->Writable() || !sqlite3_get_autocommit(impl_->db)) {
        changes();
        return true;
    }
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not in
    // the middle of the changes.
    if (sqlite3_exec(impl_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        impl_->Say(std::string("notifications: cannot begin a transaction: ") + sqlite3_errmsg(impl_->db));
        // The changes still run, and each one then commits on its own.
        changes();
        return true;
    }
    changes();
    if (sqlite3_exec(impl_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        impl_->Say(std::string("notifications: cannot save the changes: ") + sqlite3_errmsg(impl_->db));
        // A failed COMMIT can leave the transaction open. Ending it drops all the changes and
        // returns the connection to autocommit.
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// One statement inserts a new id or overwrites every other column of an existing one.
bool NotificationService::RegisterChannel(const NotificationChannel& c) {
    if (!impl_->Writable()) return false;
    Statement q(impl_->db,
                "INSERT INTO channels(id, name, description, importance, visibility, bypass_dnd, badge, lights,"
                " vibration) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(id) DO UPDATE SET"
                " name = excluded.name, description = excluded.description, importance = excluded.importance,"
                " visibility = excluded.visibility, bypass_dnd = excluded.bypass_dnd, badge = excluded.badge,"
                " lights = excluded.lights, vibration = excluded.vibration");
    q.Text(1, c.id);
    q.Text(2, c.name);
    q.Text(3, c.description);
    q.Int(4, c.importance);
    q.Int(5, c.lockscreen_visibility);
    q.Int(6, c.can_bypass_dnd);
    q.Int(7, c.can_show_badge);
    q.Int(8, c.enable_lights);
    q.Int(9, c.enable_vibration);
    return impl_->Run(q, "register a channel");
}

std::vector<NotificationChannel> NotificationService::Channels() const {
    std::vector<NotificationChannel> out;
    std::string why;
    if (impl_->db && !ReadChannels(impl_->db, out, why)) impl_->Say("notifications: " + why);
    return out;
}

bool NotificationService::Schedule(const ScheduledNotification& n) {
    if (!impl_->Writable()) return false;
    {
        // The schema has no foreign key from notifications to channels, so this lookup is what
        // enforces the rule.
        Statement q(impl_->db, "SELECT 1 FROM channels WHERE id = ?1");
        q.Text(1, n.channel);
        if (!q.ok() || sqlite3_step(q.get()) != SQLITE_ROW) {
            impl_->Say("notifications: " + std::to_string(n.id) + " not scheduled: no channel \"" + n.channel + "\"");
            return false;
        }
    }
    Statement q(impl_->db,
                "INSERT OR REPLACE INTO notifications(id, channel, title, text, fire_time, small_icon, large_icon,"
                " auto_cancel, color_r, color_g, color_b, color_a)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    q.Int(1, n.id);
    q.Text(2, n.channel);
    q.Text(3, n.title);
    q.Text(4, n.text);
    q.Int(5, n.fire_time.time_since_epoch().count());
    q.Text(6, n.small_icon);
    q.Text(7, n.large_icon);
    q.Int(8, n.auto_cancel);
    // Colour parts 0 to 3 go to parameters 9 to 12.
    for (int i = 0; i < 4; ++i) q.Real(9 + i, n.color[i]);
    return impl_->Run(q, "schedule a notification");
}

// Returns true for an id that is not scheduled as well: a DELETE that matches no row also ends in
// SQLITE_DONE.
bool NotificationService::Cancel(int id) {
    if (!impl_->Writable()) return false;
    Statement q(impl_->db, "DELETE FROM notifications WHERE id = ?1");
    q.Int(1, id);
    return impl_->Run(q, "cancel a notification");
}

bool NotificationService::CancelAll() {
    if (!impl_->Writable()) return false;
    Statement q(impl_->db, "DELETE FROM notifications");
    return impl_->Run(q, "cancel the notifications");
}

std::vector<ScheduledNotification> NotificationService::List() const {
    std::vector<ScheduledNotification> out;
    std::string why;
    if (impl_->db && !ReadNotifications(impl_->db, out, why)) impl_->Say("notifications: " + why);
    return out;
}

std::vector<ScheduledNotification> NotificationService::DeliverDue(NotificationTime now) {
    std::vector<ScheduledNotification> due;
    if (!impl_->Writable()) return due;
    // With `now` at 100, fire times 90 and 100 are due and 101 stays. The list is complete before
    // the first deletion, and it keeps the order of List().
    for (auto& n : List())
        if (n.fire_time <= now) due.push_back(std::move(n));
    for (const auto& n : due) {
        // The delivery is logged after the row is gone. A row that could not be deleted gets no
        // such line and is due again at the next call.
        if (!Cancel(n.id)) continue;
        impl_->Say("notification delivered: " + std::to_string(n.id) + " [" + n.channel + "] " + n.title + ": " +
                   n.text + " (due " + UtcIsoText(n.fire_time) + ")");
    }
    return due;
}

std::string UtcIsoText(NotificationTime t) {
    const std::time_t secs = static_cast<std::time_t>(t.time_since_epoch().count());
    std::tm utc{};
    // The "?" is returned when gmtime_r cannot express the time. Second 0 gives
    // "1970-01-01T00:00:00Z".
    char buf[40] = "?";
    if (gmtime_r(&secs, &utc)) std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

}  // namespace motos

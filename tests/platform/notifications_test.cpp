/*
 * Checks a notification service that keeps its channels and pending notifications in an SQLite
 * file, by driving it from opening to delivery and reading back what it lists. A channel has to be
 * registered before anything can be scheduled on it. The fixture gives each of its tests a
 * directory of its own and collects the service's log lines in a vector, so a test can check both
 * what was stored and what was reported. Where storage itself is in question, a second service
 * opens the same path after the first has gone. Damaged files are made behind the service's back,
 * with raw bytes or SQL.
 */
#include "platform/notifications.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace motos {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Reads in binary mode, so that two files can be compared byte for byte. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes the file past the service, to make states its own methods would not write. A failed
// ASSERT leaves only this helper; the calling test goes on.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Whole seconds since the start of 1970 in UTC, so the tests can use small numbers such as 100 and
// 200 as moments.
NotificationTime At(long long s) { return NotificationTime(seconds(s)); }

// The text carries the id, so that notifications made with the same title still differ.
ScheduledNotification Note(int id, const std::string& channel, long long fire, const std::string& title = "t") {
    ScheduledNotification n;
    n.id = id;
    n.channel = channel;
    n.title = title;
    n.text = "text of " + std::to_string(id);
    n.fire_time = At(fire);
    return n;
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests apart, both within one run and between runs
        // at the same time.
        dir = fs::temp_directory_path() / ("motos_notif_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "notifications.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The callback writes into the fixture's log, so a service must not outlive the fixture. The
    // tests keep theirs as locals, which go first.
    NotificationsOpenResult Open(NotificationService& s) {
        return s.Open(path, [this](const std::string& line) { log.push_back(line); });
    }
    // Finds the files that were moved aside by the start of their name; what follows "damaged-" is
    // left open.
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("notifications.db.damaged-", 0) == 0) out.push_back(e.path());
        return out;
    }

    fs::path dir;
    std::string path;
    std::vector<std::string> log;
};

TEST_F(Notifications, ScheduleReplacesByIdCancelsAndKeepsAcrossReopen) {
    {
        // Lives in a block of its own, so it is closed before the second service opens the file
        // and everything listed later was read from disk.
        NotificationService s;
        EXPECT_EQ(Open(s).status, NotificationsStatus::kCreated);
        ASSERT_TRUE(s.RegisterChannel({"a", "A", "first"}));
        ASSERT_TRUE(s.Schedule(Note(7, "a", 300)));
        ASSERT_TRUE(s.Schedule(Note(5, "a", 100)));
        ASSERT_TRUE(s.Schedule(Note(9, "a", 200)));
        // Moves 7 from 300 to 50. With 9 cancelled, 7 at 50 and 5 at 100 are left, so 7 now comes
        // first although it was last before.
        ScheduledNotification again = Note(7, "a", 50, "moved");
        again.small_icon = "small";
        again.large_icon = "large";
        again.auto_cancel = true;
        again.color = {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
        ASSERT_TRUE(s.Schedule(again));  // same id: replaces, no second row
        ASSERT_TRUE(s.Cancel(9));
        EXPECT_TRUE(s.Cancel(12345));  // nothing under that id: nothing happens
    }
    NotificationService s;
    EXPECT_EQ(Open(s).status, NotificationsStatus::kOpened);
    auto list = s.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 7);  // soonest first
    EXPECT_EQ(list[0].title, "moved");
    EXPECT_EQ(list[0].fire_time, At(50));
    EXPECT_EQ(list[0].small_icon, "small");
    EXPECT_EQ(list[0].large_icon, "large");
    EXPECT_TRUE(list[0].auto_cancel);
    EXPECT_EQ(list[0].color, (std::array<float, 4>{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}));
    EXPECT_EQ(list[1].id, 5);
    ASSERT_TRUE(s.CancelAll());
    EXPECT_TRUE(s.List().empty());
    // Ordinary work, including the cancelling of an unknown id, leaves no log lines.
    EXPECT_TRUE(log.empty());
}

TEST_F(Notifications, BatchWritesEveryChangeAtOnceAndRunsThemWithoutAFileToo) {
    {
        NotificationService s;
        ASSERT_NE(Open(s).status, NotificationsStatus::kUnavailable);
        // The changes run inside the callback and must all be there on reopening: 1 to 4 scheduled
        // and 2 cancelled leaves 1, 3 and 4.
        ASSERT_TRUE(s.Batch([&] {
            NotificationChannel c;
            c.id = "coins";
            EXPECT_TRUE(s.RegisterChannel(c));
            for (int id = 1; id <= 4; ++id) EXPECT_TRUE(s.Schedule(Note(id, "coins", 100 * id)));
            EXPECT_TRUE(s.Cancel(2));
        }));
    }
    NotificationService s;
    Open(s);
    std::vector<int> ids;
    for (const auto& n : s.List()) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));

    // Never opened, so Schedule inside the batch returns false. The batch still runs its callback
    // and returns true, and ran records both facts.
    NotificationService closed;
    bool ran = false;
    EXPECT_TRUE(closed.Batch([&] { ran = !closed.Schedule(Note(9, "coins", 1)); }));
    EXPECT_TRUE(ran);
}

TEST_F(Notifications, ChannelsUpdateInPlaceAndUnknownChannelIsRefused) {
    NotificationService s;
    Open(s);
    NotificationChannel c{"coins", "Coins", "old"};
    ASSERT_TRUE(s.RegisterChannel(c));
    c.description = "Take your Coins!";
    c.importance = 2;
    c.lockscreen_visibility = 1;
    c.can_show_badge = false;
    // The same id a second time updates the channel that is there, so the list keeps one entry,
    // with the new values.
    ASSERT_TRUE(s.RegisterChannel(c));
    auto channels = s.Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].description, "Take your Coins!");
    EXPECT_EQ(channels[0].importance, 2);
    EXPECT_EQ(channels[0].lockscreen_visibility, 1);
    EXPECT_FALSE(channels[0].can_show_badge);

    // Nothing is stored for a channel that was never registered. The call returns false and logs
    // one line with the channel's name, so the mistake can be traced.
    EXPECT_FALSE(s.Schedule(Note(1, "nowhere", 10)));
    EXPECT_TRUE(s.List().empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("nowhere"), std::string::npos);
}

TEST_F(Notifications, TextsAreStoredAsGiven) {
    NotificationService s;
    Open(s);
    // Holds a closing quote and a whole SQL statement. Pasted into a command it would end the
    // string early and drop the table, so reading it back unchanged shows that it was handled as
    // plain data.
    const std::string sneaky = "x'); DROP TABLE notifications; --";
    ASSERT_TRUE(s.RegisterChannel({sneaky, sneaky, sneaky}));
    ScheduledNotification n = Note(1, sneaky, 10, sneaky);
    n.text = "\U0001F3CD it's \"quoted\" \U0001F41D";
    ASSERT_TRUE(s.Schedule(n));
    auto list = s.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].channel, sneaky);
    EXPECT_EQ(list[0].title, sneaky);
    EXPECT_EQ(list[0].text, n.text);
}

TEST_F(Notifications, DeliveryLogsAndRemovesOnlyWhatFellDue) {
    NotificationService s;
    Open(s);
    s.RegisterChannel({"a", "A", ""});
    s.Schedule(Note(1, "a", 100, "early"));
    s.Schedule(Note(2, "a", 200, "exact"));
    s.Schedule(Note(3, "a", 201, "later"));
    // The moment itself counts as due: 100 and 200 are delivered, soonest first, and 201 stays.
    auto due = s.DeliverDue(At(200));
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].id, 1);
    EXPECT_EQ(due[1].id, 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("delivered"), std::string::npos);
    EXPECT_NE(log[0].find("early"), std::string::npos);
    auto left = s.List();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 3);
    EXPECT_TRUE(s.DeliverDue(At(200)).empty());  // delivered once only
}

// Files that are not a notification file of ours: kept aside byte for byte,
// one log line, and a working empty file in their place.
TEST_F(Notifications, DamagedFileIsKeptAsideAndReplaced) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"garbage bytes", [](const std::string& p) { WriteBytes(p, std::string(3000, 'x')); }},
        {"another program's database",
         [](const std::string& p) { RunSql(p, "CREATE TABLE other(a); INSERT INTO other VALUES(1);"); }},
        {"a row of the wrong types", [](const std::string& p) {
             NotificationService s;
             s.Open(p, [](const std::string&) {});
             s.RegisterChannel({"a", "A", ""});
             s.Schedule(Note(1, "a", 10));
             // The file is closed before raw SQL changes it. The tables are the service's own, so
             // only the value in the row is wrong and a check of the tables alone would not
             // notice.
             s.Close();
             RunSql(p, "UPDATE notifications SET fire_time = 'tomorrow'");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in an empty directory with an empty log, so the single file set aside
        // and the single log line belong to that case.
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.clear();
        c.make(path);
        // Taken before any service opens the file, to prove later that the copy set aside was not
        // altered.
        const std::string before = ReadBytes(path);

        NotificationService reader;
        std::string error;
        EXPECT_FALSE(reader.OpenReadOnly(path, &error));  // the listing reports, never moves
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(Aside().empty());

        NotificationService s;
        auto r = Open(s);
        EXPECT_EQ(r.status, NotificationsStatus::kRecovered);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("damaged"), std::string::npos);
        auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].string(), r.moved_aside);
        EXPECT_EQ(ReadBytes(aside[0].string()), before);
        // The replacement must work as a new file does, which includes registering the channel
        // again, as nothing is carried over from the damaged one.
        ASSERT_TRUE(s.RegisterChannel({"a", "A", ""}));
        ASSERT_TRUE(s.Schedule(Note(1, "a", 10)));
        EXPECT_EQ(s.List().size(), 1u);
    }
}

TEST_F(Notifications, ReadOnlyListingOfMissingFileIsEmptyAndWritesNothing) {
    NotificationService s;
    std::string error;
    // A missing file is not an error for the listing: opening succeeds, the list is empty, writing
    // is refused and no file appears.
    ASSERT_TRUE(s.OpenReadOnly(path, &error));
    EXPECT_TRUE(s.List().empty());
    EXPECT_FALSE(s.Schedule(Note(1, "a", 10)));
    EXPECT_FALSE(fs::exists(path));
}

TEST(NotificationTimeText, IsUtcIso8601) {
    EXPECT_EQ(UtcIsoText(At(0)), "1970-01-01T00:00:00Z");
    // 20811 whole days of 86400 s plus 38100 s, and 38100 s is 10 hours and 35 minutes, with no
    // shift for the local time zone.
    EXPECT_EQ(UtcIsoText(At(1798108500)), "2026-12-24T10:35:00Z");
}

}  // namespace
}  // namespace motos

// The reminders a start leaves on the device, as the service and the command
// line show them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/wall_clock.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "services/notification_manager.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The reminders fall 1, 3, 7 and 14 days after this fixed instant, so the last one lands on
// 2027-01-07 and the schedule crosses a year's end.
const UtcTime kStart = sys_days{year{2026} / 12 / 24} + hours{10} + minutes{35};

// Replaces the wall clock while it lives. The lambda holds `this` and reads `now` at the call, so
// a test moves time by assigning `now`, and a copy would leave the hook on the original. Declare
// it before the harness: the harness is then destroyed first, with the hook still in place.
struct Clock {
  UtcTime now = kStart;
  Clock() { SetWallClock([this] { return now; }); }
  ~Clock() { SetWallClock(nullptr); }
};

// What one start must leave behind. `name` is expected both as the channel's name and as the
// notification's title; `days` counts from the start.
struct Reminder {
  int id;
  const char* channel;
  const char* name;
  const char* description;
  const char* text;
  int days;
};
const Reminder kReminders[] = {
    {870101, "coins", "Coins", "Take your Coins!", "\U0001F3CD Take your coins! \U0001F41D", 1},
    {870102, "merge", "Merge", "Come to Merge!", "\U0001F3CD Come to Merge! \U0001F41D", 3},
    {870103, "hello", "Hello", "Hello, I'm here :)", "\U0001F3CD Hello, I'm here :) \U0001F41D", 7},
    {870104, "return", "Return", "Do not forget me :(", "\U0001F3CD Do not forget me :( \U0001F41D", 14},
};

// Reads the file through a second service opened read-only, while the game may still be running. A
// failed open is reported but does not stop the helper.
std::vector<ScheduledNotification> Scheduled(const test::GameHarness& g) {
  NotificationService s;
  std::string error;
  EXPECT_TRUE(s.OpenReadOnly((g.dir / kNotificationsFileName).string(), &error)) << error;
  return s.List();
}

void ExpectRemindersFrom(const test::GameHarness& g, UtcTime from) {
  auto list = Scheduled(g);
  // Guards the indexing below. It leaves only this helper, so the calling test goes on. The
  // comparison is by position, so List() must return the table's order.
  ASSERT_EQ(list.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Reminder& r = kReminders[i];
    SCOPED_TRACE(r.channel);
    EXPECT_EQ(list[i].id, r.id);
    EXPECT_EQ(list[i].channel, r.channel);
    EXPECT_EQ(list[i].title, r.name);
    EXPECT_EQ(list[i].text, r.text);
    EXPECT_EQ(list[i].fire_time, from + days{r.days});
  }
}

// Restarts the scene in the same data folder, as the next start of the app.
// The switch happens at the end of a frame; the new scene starts in the next.
void StartAgain(test::GameHarness& g) {
  // The captured log spans all starts of the harness, so the count before the load is what the
  // check compares with.
  const size_t starts = LogCount("start NotificationManager");
  g.Load();
  g.engine().StepFrames(2);
  ASSERT_EQ(LogCount("start NotificationManager"), starts + 1);
}

std::pair<int, std::string> Motos(const std::string& args) {
  std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(MOTOS_TEST_BIN_DIR) + "/motos " +
                    args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  // The pipe is read to its end first; pclose then waits for the child and yields its wait status.
  // A child ended by a signal gives -1, as does a failed popen.
  int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(NotificationsPlay, StartSchedulesFourRemindersOnTheirChannels) {
  Clock clock;
  test::GameHarness g(test::WelcomedSave());
  g.Start();
  EXPECT_TRUE(LogContains("start NotificationManager"));
  ExpectRemindersFrom(g, kStart);
  for (const auto& n : Scheduled(g)) {
    EXPECT_EQ(n.small_icon, "small_icon_v8_512");
    EXPECT_EQ(n.large_icon, "icono_aplicacionv8_1024");
    EXPECT_TRUE(n.auto_cancel);
    // Exact float comparison: the green and blue parts are 235/255 and 4/255.
    EXPECT_EQ(n.color, (std::array<float, 4>{1.0f, 0.92156863f, 0.015686275f, 1.0f}));
  }
  NotificationService s;
  s.Open((g.dir / kNotificationsFileName).string());
  auto channels = s.Channels();  // ordered by id
  ASSERT_EQ(channels.size(), 4u);
  for (const auto& c : channels) {
    SCOPED_TRACE(c.id);
    // Ordered by id the channels come as coins, hello, merge, return, which is not the table's
    // order, so the match goes by id.
    auto r = std::find_if(std::begin(kReminders), std::end(kReminders),
                          [&](const Reminder& x) { return c.id == x.channel; });
    ASSERT_NE(r, std::end(kReminders));
    EXPECT_EQ(c.name, r->name);
    EXPECT_EQ(c.description, r->description);
    EXPECT_EQ(c.importance, 2);
    EXPECT_EQ(c.lockscreen_visibility, 1);
    EXPECT_FALSE(c.can_bypass_dnd || c.can_show_badge || c.enable_lights || c.enable_vibration);
  }
}

TEST(NotificationsPlay, EachStartMovesTheSameFourForward) {
  Clock clock;
  test::GameHarness g(test::WelcomedSave());
  g.Start();
  clock.now = kStart + hours{1};
  StartAgain(g);
  ExpectRemindersFrom(g, kStart + hours{1});
  EXPECT_EQ(LogCount("notification delivered"), 0u);

  // Away for two days: the first reminder was shown, the rest still wait.
  clock.now = kStart + hours{1} + days{2};
  StartAgain(g);
  EXPECT_EQ(LogCount("notification delivered"), 1u);
  EXPECT_TRUE(LogContains("\U0001F3CD Take your coins! \U0001F41D"));
  // Having four entries again shows that the delivered reminder was scheduled anew, one day from
  // this start.
  ExpectRemindersFrom(g, clock.now);
}

TEST(NotificationsPlay, CommandLineListsTheSchedule) {
  Clock clock;
  test::GameHarness g(test::WelcomedSave());
  g.Start();
  auto [code, out] = Motos("notifications list --data-dir " + g.dir.string());
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out,
            "870101\tcoins\t2026-12-25T10:35:00Z\tCoins\n"
            "870102\tmerge\t2026-12-27T10:35:00Z\tMerge\n"
            "870103\thello\t2026-12-31T10:35:00Z\tHello\n"
            "870104\treturn\t2027-01-07T10:35:00Z\tReturn\n");

  auto [bad, message] = Motos("notifications frob");
  EXPECT_EQ(bad, 2);
  EXPECT_NE(message.find("notifications takes 'list'"), std::string::npos) << message;
}

TEST(NotificationsPlay, DamagedFileIsReportedKeptAsideAndTheGameGoesOn) {
  Clock clock;
  test::GameHarness g(test::WelcomedSave());
  const fs::path file = g.dir / kNotificationsFileName;
  // The temporary stream closes at the end of the statement, so all 4096 bytes are written out
  // before the child process reads them.
  std::ofstream(file, std::ios::binary) << std::string(4096, '\x7f');

  auto [code, out] = Motos("notifications list --data-dir " + g.dir.string());
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("cannot be read"), std::string::npos) << out;

  // The command line must have left the file in place, or this start would find nothing damaged to
  // report.
  g.Start();
  EXPECT_EQ(LogCount("is damaged"), 1u);
  int aside = 0;
  for (auto& e : fs::directory_iterator(g.dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("notifications.db.damaged-", 0) == 0) {
      ++aside;
      EXPECT_EQ(fs::file_size(e.path()), 4096u);
      EXPECT_EQ(name.size(), std::string("notifications.db.damaged-YYYYMMDD-HHMMSS").size()) << name;
    }
  }
  EXPECT_EQ(aside, 1);
  ExpectRemindersFrom(g, kStart);
  g.Run(1);
  EXPECT_NE(g.Saved("others"), "");  // the save is untouched
}

}  // namespace
}  // namespace motos

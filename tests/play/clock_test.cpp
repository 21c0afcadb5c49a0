// The wall clock moved back and then set right, through three starts of the
// real game with the settable clock: the daily reward, the roulette's videos
// and the offline bonus pay once, not again when the clock comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "tests/play/board_play.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {
using namespace std::chrono;

UtcTime March(int day, int hour = 12, int minute = 0) {
  return sys_days{year{2026} / 3 / day} + hours{hour} + minutes{minute};
}

struct HeldClock {
  ~HeldClock() { SetWallClock(nullptr); }
  void Set(UtcTime t) {
    SetWallClock([t] { return t; });
  }
};

// One start of the game on `saved` at `now`, a quit that saves, and its texts.
struct Start {
  Start(const std::map<std::string, std::string>& saved, HeldClock& clock, UtcTime now) : g(saved) {
    clock.Set(now);
    g.Start();
    g.Run(0.2);
    app = &g.app();
    minutes_away = app->total_minutes;
    ready_days = 0;
    for (const auto& [key, state] : app->fidelity_reward_status) ready_days += state == 1;
    videos = app->roulette_pending_videos;
    bonus_shown = g.engine().Find("Panel_Bonification") != nullptr;
    // A spin of the day used, so a refill would show.
    app->roulette_pending_videos = 1;
    app->OnApplicationQuit();
    for (const char* key : {"moto", "slot", "money", "others", "services"}) texts[key] = g.Saved(key);
  }
  test::GameHarness g;
  ManagementApp* app = nullptr;
  int minutes_away, ready_days, videos;
  bool bonus_shown;
  std::map<std::string, std::string> texts;
};

TEST(WallClock, SetBackADayThenRightAgainPaysNothingTwice) {
  HeldClock clock;
  // Last played the day before, a moto riding.
  std::map<std::string, std::string> saved{
      {"slot", test::SlotText({"Moto3"}, 3) + "|Slot1MotoRunning:1"},
      {"others", std::string(test::kBoardGuide) + "|LastConnectionDate:03/09/2026|TotalMinutes:" +
                     std::to_string(SaveMinuteCount(March(9)))}};
  Start first(saved, clock, March(10));
  EXPECT_EQ(first.minutes_away, 1440);
  EXPECT_TRUE(first.bonus_shown);
  EXPECT_EQ(first.ready_days, 1);
  EXPECT_EQ(first.videos, 3);

  Start back(first.texts, clock, March(9, 12, 10));  // the clock a day behind
  EXPECT_EQ(back.minutes_away, 0);
  EXPECT_FALSE(back.bonus_shown);
  EXPECT_EQ(back.ready_days, 1) << "no further day";
  EXPECT_EQ(back.videos, 1) << "no refill";
  EXPECT_NE(back.texts["others"].find("|LastConnectionDate:03/10/2026|"), std::string::npos);

  Start right(back.texts, clock, March(10, 12, 30));  // set right again
  EXPECT_EQ(right.minutes_away, 30) << "not a day away";
  EXPECT_TRUE(right.bonus_shown);
  EXPECT_EQ(right.ready_days, 1) << "day 2 is not ready on the same day";
  EXPECT_EQ(right.videos, 1) << "no second refill";
}

}  // namespace
}  // namespace motos

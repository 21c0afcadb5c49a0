// The offline bonus in the real scene: when a start opens it, what it shows
// for the laps of the riders, the two multipliers, and closing, which pays
// the bonus and charges the screws exactly once and saves.
#include "shop/bonification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/movement.h"
#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "platform/ad_sdk.h"
#include "platform/log.h"
#include "services/norvane_ads.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using namespace std::chrono;

const UtcTime kNow = sys_days{year{2025} / June / 14} + hours{18};

// The wall clock held at kNow for the life of a test.
struct Clock {
  Clock() { SetWallClock([] { return kNow; }); }
  ~Clock() { SetWallClock(nullptr); }
};

// Slot text with `riding` of the models on the start line.
std::string Slots(const std::vector<std::string>& models, const std::vector<int>& riding) {
  std::string s = test::SlotText(models, 5);
  for (int n : riding) s += "|" + SlotKey(n, "MotoRunning") + ":1";
  return s;
}

struct Away {
  // The last save `minutes_away` before now, with these motos on the board.
  Away(int minutes_away, const std::vector<std::string>& models, const std::vector<int>& riding, int screws = 7,
       AdSdkSettings sdk = {})
      : saved_sdk(AdSdk::Instance().settings()),
        b((AdSdk::Instance().SetSettings(sdk),
           std::map<std::string, std::string>{
               {"slot", Slots(models, riding)},
               {"others", std::string(test::kBoardGuide) + "|ScrewsSave:" + std::to_string(screws) +
                              "|TotalMinutes:" + std::to_string(SaveMinuteCount(kNow - minutes{minutes_away}))}})) {}
  ~Away() {
    E().clock().time_scale = 1;
    AdSdk::Instance().SetSettings(saved_sdk);
  }
  Clock clock;
  AdSdkSettings saved_sdk;
  test::Board b;

  Element* El(const char* name) { return b.engine().FindAmongAll(name); }
  Bonification& panel() { return *El("Panel_Bonification")->Get<Bonification>(); }
  bool Open() { return b.engine().Find("Panel_Bonification") != nullptr; }
  std::string Shown() { return El("Display_Bonification_Money")->Get<Text>()->text; }
  bool Live(const char* button) { return El(button)->Get<Button>()->interactable; }
  bool Tap(const char* name) {
    Element* e = b.engine().Find(name);
    return e && b.engine().TapElement(e);
  }
  // Riders and the board's payments stand still, so the pending money moves only by the panel.
  void Freeze() { E().clock().time_scale = 0; }
  std::map<std::string, float> Pending() {
    std::map<std::string, float> m;
    for (auto& [letter, v] : b.inv().money_letters) m[letter] += v;
    return m;
  }
  // What a close put into the pending money, by letter.
  std::map<std::string, float> PaidBy(const std::function<void()>& close) {
    Freeze();
    auto before = Pending();
    close();
    auto after = Pending();
    std::map<std::string, float> paid;
    for (auto& [letter, v] : after)
      if (v != before[letter]) paid[letter] = v - before[letter];
    return paid;
  }
};

TEST(Bonification, AStartOpensThePanelOnlyAfterMoreThanFiveMinutesWithARider) {
  struct Case {
    int away;
    std::vector<int> riding;
    bool opens;
    int minutes;
  } cases[] = {
      {30, {1}, true, 30},
      {6, {1}, true, 6},
      {5, {1}, false, 0},  // not more than five
      {600, {1}, true, 120},
      {60 * 24 * 3, {1, 2}, true, 120},
      {30, {}, false, 0},  // motos on the board, none riding
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.away) + " minutes away, " + std::to_string(c.riding.size()) + " riding");
    Away a(c.away, {"Moto1", "Moto1"}, c.riding);
    EXPECT_EQ(a.Open(), c.opens);
    EXPECT_EQ(a.panel().computed(), c.opens);
    if (c.opens) EXPECT_EQ(a.panel().minutes, c.minutes);
  }
}

TEST(Bonification, LapsForTheRidersModelsAreCountedFromTheirLapTime) {
  // Whole laps only, and the fallback of one a minute without a track.
  struct Laps {
    int minutes;
    float speed, track;
    long long laps;
  } laps[] = {
      {30, 1.5f, 15.25f, 177}, {1, 1.5f, 15.25f, 5}, {10, 1.f, 10.f, 60}, {0, 1.5f, 15.25f, 0},
      {30, 0.f, 15.25f, 30},   {30, 1.5f, 0.f, 30},  {-3, 1.5f, 15.25f, 0},
  };
  for (auto& l : laps) EXPECT_EQ(OfflineLaps(l.minutes, l.speed, l.track, 1), l.laps) << l.minutes << " " << l.speed;

  struct Case {
    std::vector<std::string> models;
    std::vector<int> riding;
    int away;
    const char* shown;
  } cases[] = {
      // Moto1: 32 a lap, 1.68 units a second: 177 laps in 30 minutes.
      {{"Moto1", "Moto1"}, {1, 2}, 30, "11.328 K"},
      {{"Moto1", "Moto1"}, {2}, 30, "5.664 K"},  // the moto left on its slot earns nothing
      // Moto7: 1.4 K a lap at 1.882: 198 laps; thousandths go to the group below.
      {{"Moto7"}, {1}, 30, "277.200 K"},
      {{"Moto7", "Moto1"}, {1, 2}, 30, "282.864 K"},
      // Capped at two hours: 708 laps of Moto1.
      {{"Moto1"}, {1}, 500, "22.656 K"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Away a(c.away, c.models, c.riding);
    ASSERT_NEAR(Movement::TrackPath().Length(), 17.07f, 0.05f) << "the figures assume the scene's track";
    ASSERT_TRUE(a.Open());
    EXPECT_EQ(a.Shown(), c.shown);
    EXPECT_TRUE(a.panel().money_letters.IsNormalized());
  }
}

TEST(Bonification, TheBonusForSomeMinutesIsWhatRidingThemPays) {
  // No time away: the rider earns its laps in play, and the panel's count must agree.
  Away a(0, {"Moto1"}, {1});
  ASSERT_FALSE(a.Open());
  auto balance = [] {
    const LetterMoney& m = Program().money_letters;
    return m.GroupAt(0) + 1000 * m.GroupAt(1);
  };
  int before = balance();
  a.b.Run(180);
  int ridden = balance() - before;
  a.panel().minutes = 3;
  LetterValue bonus = a.panel().RiderBonus(*test::Board::RecordOn(1));
  EXPECT_EQ(bonus.letter, "");
  EXPECT_NEAR(bonus.value, ridden, 32) << "within one lap of 32";
  EXPECT_GT(bonus.value, 32 * 15);
}

TEST(Bonification, CollectPaysTheShownAmountOnceAndTheCloseSaves) {
  Away a(30, {"Moto7", "Moto1"}, {1, 2});
  ASSERT_TRUE(a.Open());
  auto paid = a.PaidBy([&] {
    EXPECT_TRUE(a.Tap("Button_Bonification_Collect"));
    a.b.engine().StepFrames(1);
    a.panel().Close();  // a second close, as a double tap makes it
  });
  EXPECT_EQ(paid, (std::map<std::string, float>{{"K", 282}, {"", 864}}));
  EXPECT_EQ(a.b.app().screws_save, 7) << "no multiplier used, no screws charged";
  E().clock().time_scale = 1;
  a.b.Run(1);
  EXPECT_FALSE(a.Open());
  EXPECT_TRUE(a.Pending().empty()) << "the board paid it into the balance";
  // The close saved: the minutes away are spent.
  std::string others = a.b.g.Saved("others");
  EXPECT_NE(others.find("|TotalMinutes:" + std::to_string(SaveMinuteCount(kNow)) + "|"), std::string::npos);
}

TEST(Bonification, ScrewsMultiplyOnceAndAreChargedOnlyAtTheClose) {
  struct Case {
    int screws;
    bool live;
    int times;
    const char* shown;
    int charged;
  } cases[] = {
      {7, true, 1, "16.992 K", 5},
      {7, true, 2, "16.992 K", 5},  // the second press finds the button used
      {5, true, 1, "16.992 K", 5},
      {4, false, 1, "5.664 K", 0},  // too few from the start: disabled, and a press does nothing
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screws) + " screws, " + std::to_string(c.times) + " presses");
    Away a(30, {"Moto1"}, {1}, c.screws);
    ASSERT_TRUE(a.Open());
    EXPECT_EQ(a.Live("Button_Bonification_Screws"), c.live);
    for (int i = 0; i < c.times; ++i) a.panel().MultipleMoney(a.panel().screws_factor);
    EXPECT_EQ(a.Shown(), c.shown);
    EXPECT_FALSE(a.Live("Button_Bonification_Screws"));
    EXPECT_EQ(a.b.app().screws_save, c.screws) << "nothing charged before the close";
    a.panel().Close();
    a.panel().Close();
    EXPECT_EQ(a.b.app().screws_save, c.screws - c.charged);
  }
}

TEST(Bonification, TheVideoDoublesOnlyWhenWatchedAndIsOfferedOnce) {
  AdSdkSettings sdk;
  sdk.video_seconds = 3;
  enum How { kWatched, kClosedEarly, kWatchedJustBeforeClose } hows[] = {kWatched, kClosedEarly,
                                                                         kWatchedJustBeforeClose};
  for (How how : hows) {
    SCOPED_TRACE(how);
    Away a(30, {"Moto1"}, {1}, 7, sdk);
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(a.Live("Button_Bonification_Video"));
    // Screws first, then the video: both factors.
    ASSERT_TRUE(a.Tap("Button_Bonification_Screws"));
    ASSERT_TRUE(a.Tap("Button_Bonification_Video"));
    EXPECT_FALSE(a.Live("Button_Bonification_Video"));
    EXPECT_TRUE(a.El("Image_Bonification_LoadingVideo")->active_self());
    if (how == kWatchedJustBeforeClose) {
      // The video's end arrived and no poll has read it yet.
      NorvaneAds::instance->isRewardedVideoViewed = 1;
    } else {
      if (how == kClosedEarly) {
        a.b.Run(1);
        AdSdk::Instance().CloseVideo();
      }
      a.b.Run(sdk.video_seconds + 2.5);
      const char* shown = how == kWatched ? "33.984 K" : "16.992 K";
      EXPECT_EQ(a.Shown(), shown);
      a.panel().MultipleMoney(kVideoFactor);  // used: no second video
      EXPECT_EQ(a.Shown(), shown);
      EXPECT_FALSE(a.Live("Button_Bonification_Video"));
    }
    auto paid = a.PaidBy([&] { a.panel().Close(); });
    float want = how == kClosedEarly ? 16992 : 33984;
    EXPECT_FLOAT_EQ(paid["K"] * 1000 + paid[""], want);
    EXPECT_EQ(a.b.app().screws_save, 2);
    EXPECT_FALSE(a.El("Button_Bonification_Video")->FindChild("UIParticle")->active_self());
  }
}

TEST(Bonification, AWrongTableKeepsTheDefaultsAndSaysWhy) {
  auto dir = std::filesystem::temp_directory_path() / ("bonification_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* json;
    int amount, factor;
    const char* problem;
  } cases[] = {
      {R"({"screws_amount": 10, "screws_factor": 4})", 10, 4, nullptr},
      {R"({"screws_factor": 5})", 5, 5, nullptr},
      {R"({"screws_amount": 10, "screws_factor": 2})", 5, 3, "video's factor"},
      {R"({"screws_amount": -1})", 5, 3, "screws_amount"},
      {R"({"screws_amount": "5"})", 5, 3, "screws_amount"},
      {R"({"screws_factor": 0})", 5, 3, "screws_factor"},
      {R"([1, 2])", 5, 3, "not an object"},
      {R"({"screws_amount": )", 5, 3, "defaults"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto path = (dir / "b.json").string();
    std::ofstream(path) << c.json;
    std::vector<std::string> problems;
    BonificationTable t = LoadBonificationTable(path, &problems);
    EXPECT_EQ(t.screws_amount, c.amount);
    EXPECT_EQ(t.screws_factor, c.factor);
    if (c.problem) {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    } else {
      EXPECT_TRUE(problems.empty());
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace motos

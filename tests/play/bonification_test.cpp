// The offline bonus in the real scene: when a start opens it, what it shows
// for the riders' lap pay, the two multipliers, and closing, which pays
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
       AdSdkSettings sdk = {}, const std::string& more_others = "")
      : saved_sdk(AdSdk::Instance().settings()),
        b((AdSdk::Instance().SetSettings(sdk),
           std::map<std::string, std::string>{
               {"slot", Slots(models, riding)},
               {"others", std::string(test::kBoardGuide) + "|ScrewsSave:" + std::to_string(screws) +
                              "|TotalMinutes:" + std::to_string(SaveMinuteCount(kNow - minutes{minutes_away})) +
                              more_others}})) {}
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
    if (c.opens) {
      EXPECT_EQ(a.panel().minutes, c.minutes);
    }
  }
}

TEST(Bonification, AClockMovedBackSinceTheSavePaysNothingAndTheNextSaveKeepsTheLaterTime) {
  for (int ahead : {5, 60 * 24 * 30}) {
    SCOPED_TRACE(std::to_string(ahead) + " minutes ahead of now");
    Away a(-ahead, {"Moto1"}, {1});
    EXPECT_EQ(a.b.app().total_minutes, 0);
    EXPECT_FALSE(a.Open());
    EXPECT_FALSE(a.panel().computed());
    a.b.app().SetPlayerPrefData();
    // The save's moment is not taken back with the clock: set right again,
    // the clock finds no time away that was not there.
    const int saved = SaveMinuteCount(kNow + minutes{ahead});
    EXPECT_NE(a.b.g.Saved("others").find("|TotalMinutes:" + std::to_string(saved) + "|"), std::string::npos)
        << a.b.g.Saved("others");
    EXPECT_EQ(MinutesSinceSave(saved, kNow + minutes{ahead + 30}), 30);
  }
}

TEST(Bonification, EachRiderPaysItsLapPayTimesFactorLoopsAndMinutes) {
  const LetterNames names = LetterNames::Standard();
  struct Case {
    std::vector<LetterValue> laps;  // one lap pay per rider
    float factor;
    int loops, minutes;
    const char* shown;
    std::vector<std::pair<const char*, int>> groups;  // letter, group after normalising
  } cases[] = {
      // Two motos of 150 a lap, factor 1.2, 30 minutes: 5400 each.
      {{{150, ""}, {150, ""}}, 1.2f, 1, 30, "10.800 K", {{"", 800}, {"K", 10}}},
      {{{2.5f, "M"}}, 1, 1, 10, "25.000 M", {{"M", 25}, {"K", 0}}},
      // Thousandths go to the group below: 750 K and nothing in M.
      {{{0.75f, "M"}}, 1, 1, 1, "750.000 K", {{"M", 0}, {"K", 750}}},
      {{{150, ""}}, 1, 3, 2, "900", {{"", 900}}},  // loops set by the scene
      {{{150, ""}}, 1.2f, 0, 30, "0", {{"", 0}}},
      {{{150, ""}}, 1.2f, 1, 0, "0", {{"", 0}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.shown);
    LetterMoney bonus = LetterMoney::Zero(names);
    for (auto& lap : c.laps) {
      LetterValue v = OfflineRiderBonus(lap, c.factor, c.loops, c.minutes);
      EXPECT_EQ(v.letter, lap.letter);
      ASSERT_EQ(MergeAddMoney(bonus, {{v.letter, v.value}}), MoneyStatus::Ok);
    }
    ASSERT_EQ(NormalizeMoney(bonus), MoneyStatus::Ok);
    if (!bonus.IsZero()) {
      EXPECT_EQ(FormatMoney(bonus), c.shown);
    }
    for (auto& [letter, group] : c.groups) EXPECT_EQ(bonus.GroupAt(names.IndexOf(letter)), group) << letter;
  }
}

TEST(Bonification, ThePanelShowsTheRidersBonusForTheMinutesAway) {
  struct Case {
    std::vector<std::string> models;
    std::vector<int> riding;
    int away;
    const char* factor;
    const char* shown;
  } cases[] = {
      // Moto1 pays 32 a lap: 32 x 1.2 x 30 each.
      {{"Moto1", "Moto1"}, {1, 2}, 30, "1.2", "2.304 K"},
      {{"Moto1", "Moto1"}, {2}, 30, "1", "960"},  // the moto left on its slot earns nothing
      // Moto7: 1.4 K a lap.
      {{"Moto7"}, {1}, 30, "1", "42.000 K"},
      {{"Moto7", "Moto1"}, {1, 2}, 30, "1", "42.960 K"},
      {{"Moto1"}, {1}, 500, "1", "3.840 K"},  // two hours at most
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Away a(c.away, c.models, c.riding, 7, {}, std::string("|EarningFactor:") + c.factor);
    ASSERT_TRUE(a.Open());
    EXPECT_EQ(a.panel().loops, 1) << "the scene leaves the default";
    EXPECT_EQ(a.Shown(), c.shown);
    EXPECT_TRUE(a.panel().money_letters.IsNormalized());
  }
}

TEST(Bonification, CollectPaysTheShownAmountOnceAndTheCloseSaves) {
  Away a(30, {"Moto7", "Moto1"}, {1, 2});
  ASSERT_TRUE(a.Open());
  a.Freeze();
  const std::string before = FormatMoney(Program().money_letters);
  EXPECT_EQ(before, "20.000 K");
  EXPECT_TRUE(a.Tap("Button_Bonification_Collect"));
  a.b.engine().StepFrames(1);
  a.panel().Close();  // a second close, as a double tap makes it
  EXPECT_EQ(a.b.app().screws_save, 7) << "no multiplier used, no screws charged";
  E().clock().time_scale = 1;
  a.b.Run(1);
  EXPECT_FALSE(a.Open());
  // 42.960 K shown, paid once: the close's save paid it from the board into the balance.
  EXPECT_TRUE(a.Pending().empty());
  EXPECT_EQ(FormatMoney(Program().money_letters), "62.960 K");
  // The close saved: the minutes away are spent, the bonus is in the saved balance.
  std::string others = a.b.g.Saved("others");
  EXPECT_NE(others.find("|TotalMinutes:" + std::to_string(SaveMinuteCount(kNow)) + "|"), std::string::npos);
  EXPECT_EQ(a.b.g.Saved("money").rfind("MoneySave:960|MoneySaveK:62|", 0), 0u);
}

TEST(Bonification, ScrewsMultiplyOnceAndAreChargedOnlyAtTheClose) {
  struct Case {
    int screws;
    bool live;
    int times;
    const char* shown;
    int charged;
  } cases[] = {
      {7, true, 1, "2.880 K", 5},
      {7, true, 2, "2.880 K", 5},  // the second press finds the button used
      {5, true, 1, "2.880 K", 5},
      {4, false, 1, "960", 0},  // too few from the start: disabled, and a press does nothing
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
      const char* shown = how == kWatched ? "5.760 K" : "2.880 K";
      EXPECT_EQ(a.Shown(), shown);
      a.panel().MultipleMoney(kVideoFactor);  // used: no second video
      EXPECT_EQ(a.Shown(), shown);
      EXPECT_FALSE(a.Live("Button_Bonification_Video"));
    }
    auto paid = a.PaidBy([&] { a.panel().Close(); });
    float want = how == kClosedEarly ? 2880 : 5760;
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
      {R"({"screws_amount": )", 5, 3, "is truncated"},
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

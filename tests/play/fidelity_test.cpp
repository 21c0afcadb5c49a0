// The daily rewards in the real scene: what a tap on a day pays, what the
// panel shows for each state, what closing does (reset of a full row, the
// daily button's alert, the screws flying to the counter, the save), and the
// days made ready by starts on new days.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "shop/fidelity.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {
using namespace std::chrono;
using test::GameHarness;

const int kScrews[] = {5, 8, 10, 12, 15, 20, 30};  // data/daily_rewards.json

// The screws fly in, then the counter counts them one by one, 0.2 s each
// (a little more, in whole frames).
double CountUpSeconds(int screws) { return 3 + 0.25 * screws; }

UtcTime Day(int d) { return sys_days{year{2025} / March / d} + hours{12}; }

// The wall clock held on a date for the life of a test.
struct Clock {
  explicit Clock(int day) { Set(day); }
  ~Clock() { SetWallClock(nullptr); }
  void Set(int day) {
    UtcTime t = Day(day);
    SetWallClock([t] { return t; });
  }
};

// The seven states as digits, "1200000" for Day1 ready and Day2 claimed.
std::string StatesText(const std::string& digits) {
  std::string s;
  for (int d = 1; d <= 7; ++d) s += "|FidelityDay" + std::to_string(d) + ":" + digits[d - 1];
  return s;
}

struct DailyGame {
  // Today is March 10 and the game was last started today, so start-up makes
  // no further day ready.
  explicit DailyGame(const std::string& digits, int screws = 7, EngineOptions opts = {})
      : clock(10),
        g(std::map<std::string, std::string>{
              {"others", "GuideWelcome:1|GuideRun:1|GuideMerge:1|LastConnectionDate:03/10/2025|ScrewsSave:" +
                             std::to_string(screws) + StatesText(digits)}},
          opts) {
    g.Start();
  }
  Clock clock;
  GameHarness g;

  Engine& engine() { return g.engine(); }
  ManagementApp& app() { return g.app(); }
  Fidelity& panel() { return *Fidelity::Find(); }
  Element* El(const std::string& name) { return engine().FindAmongAll(name); }
  Element* Box(int day) { return El("Box_Day" + std::to_string(day) + "_RewardClaim"); }
  bool Shown(const char* name) { return engine().Find(name) != nullptr; }
  std::string States() {
    std::string s;
    for (int d = 1; d <= 7; ++d) s += std::to_string(app().fidelity_reward_status[FidelityKey("Day" + std::to_string(d))]);
    return s;
  }
  bool AlertOn() { return El("Button_Fidelity")->Child(0)->active_self() && Shown("Bright_Fidelity"); }

  // A finger down and up on the middle of a shown control; false when the
  // control did not take the tap.
  bool Press(Element* e) {
    if (!e || !e->ActiveInHierarchy()) return false;
    Rect r = e->ScreenRect();
    long long before = e->Get<Button>()->clicks;
    engine().PushInput({InputEvent::FingerDown, 0, {r.cx, r.cy}});
    engine().StepFrames(1);
    engine().PushInput({InputEvent::FingerUp, 0, {r.cx, r.cy}});
    engine().StepFrames(1);
    return e->Get<Button>()->clicks == before + 1;
  }
  void Open() {
    ASSERT_TRUE(Press(El("Button_Fidelity")));
    g.Run(0.4);
    ASSERT_TRUE(Shown("Panel_Fidelity"));
  }
  void Close() {
    ASSERT_TRUE(Press(El("Button_Fidelity_Cerrar")));
    g.Run(0.5);
    ASSERT_FALSE(Shown("Panel_Fidelity")) << "the closing animation hides the panel";
  }
};

TEST(DailyRewards, OnlyAReadyDayPaysItsScrewsOnce) {
  struct Case {
    const char* before;
    std::vector<int> taps;
    int paid;
    const char* after;
  } cases[] = {
      {"1000000", {1}, 5, "2000000"},
      {"2210000", {3}, 10, "2220000"},
      {"1110000", {1, 2, 3}, 5 + 8 + 10, "2220000"},
      {"2222221", {7}, 30, "2222222"},
      {"1000000", {1, 1}, 5, "2000000"},  // the second tap finds it claimed
      {"1000000", {2}, 0, "1000000"},     // not reached yet
      {"2000000", {1}, 0, "2000000"},     // claimed on an earlier visit
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " tapped " + std::to_string(c.taps.size()) + " times");
    DailyGame d(c.before);
    d.Open();
    for (int day : c.taps) d.Press(d.Box(day));
    EXPECT_EQ(d.app().screws_save, 7 + c.paid);
    EXPECT_EQ(d.panel().total_amount, c.paid);
    EXPECT_EQ(d.States(), c.after);
    EXPECT_EQ(d.g.TextOf("display_screws"), "7") << "the counter waits for the flying screws";
    for (int day : c.taps)
      if (c.after[day - 1] == '2') {
        EXPECT_FALSE(d.Box(day)->Get<Button>()->interactable);
        EXPECT_FALSE(d.Box(day)->Child(0)->active_self());
        EXPECT_TRUE(d.Box(day)->Child(1)->active_self()) << "the claimed mark";
      }
  }
}

TEST(DailyRewards, ClaimCalledForADayThatCannotBeClaimedChangesNothing) {
  DailyGame d("1000000");
  d.Open();
  for (int day : {0, 2, 8, -1}) d.panel().Claim(day);
  EXPECT_EQ(d.States(), "1000000");
  EXPECT_EQ(d.app().screws_save, 7);
  // A reward text that is not a number keeps the day for later rather than pay nothing.
  d.El("Box_Day1_RewardNumber")->Get<Text>()->text = "5a";
  d.panel().Claim(1);
  EXPECT_EQ(d.States(), "1000000");
  EXPECT_TRUE(LogContains("is not a whole number of screws"));
}

TEST(DailyRewards, EachShowSetsTheBoxesByTheDayStates) {
  DailyGame d("2100000");
  // A state no save can hold (the reader refuses it), set by hand.
  d.app().fidelity_reward_status["FidelityDay4"] = 5;
  d.Open();
  struct Want {
    bool enabled, reward, mark;
  } want[] = {{false, false, true}, {true, true, false}, {false, true, false}};
  for (int day = 1; day <= 7; ++day) {
    Element* b = d.Box(day);
    int state = d.States()[day - 1] - '0';
    SCOPED_TRACE("day " + std::to_string(day));
    if (state > 2) {
      // Left as the scene has it, and still no claim.
      EXPECT_TRUE(b->Get<Button>()->interactable);
      EXPECT_TRUE(d.Press(b));
      EXPECT_EQ(d.app().screws_save, 7);
      continue;
    }
    const Want& w = want[2 - state];
    EXPECT_EQ(b->Get<Button>()->interactable, w.enabled);
    EXPECT_EQ(b->Child(0)->active_self(), w.reward);
    EXPECT_EQ(b->Child(1)->active_self(), w.mark);
  }
  EXPECT_EQ(d.g.TextOf("Box_Day7_RewardNumber"), std::to_string(kScrews[6]));
  EXPECT_TRUE(LogContains("testbool: False"));
  // Claimed elsewhere while closed (a new day at start-up): the next show follows.
  d.Close();
  d.app().fidelity_reward_status["FidelityDay3"] = 1;
  d.Open();
  EXPECT_TRUE(d.Box(3)->Get<Button>()->interactable);
}

TEST(DailyRewards, ClosingResetsAFullRowSetsTheAlertSendsTheScrewsAndSaves) {
  struct Case {
    const char* before;
    std::vector<int> claims;
    const char* after;
    bool alert;
  } cases[] = {
      {"1110000", {1, 2, 3}, "2220000", false},
      {"1100000", {1}, "2100000", true},  // a day still ready keeps the alert on
      {"2222221", {7}, "0000000", false},  // the seventh claimed: the row starts again
      {"2222222", {}, "0000000", false},   // a full row left from an earlier visit
      {"2222212", {}, "2222212", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.before);
    DailyGame d(c.before);
    d.Open();
    int paid = 0;
    for (int day : c.claims) {
      EXPECT_TRUE(d.Press(d.Box(day)));
      paid += kScrews[day - 1];
    }
    d.Close();
    EXPECT_EQ(d.States(), c.after);
    EXPECT_EQ(d.AlertOn(), c.alert);
    EXPECT_EQ(d.panel().total_amount, 0);
    auto* screws = d.El("Particle_Screws")->Get<ParticleSystem>();
    EXPECT_EQ(screws->emitted(), paid) << "one flying screw per screw, none for nothing";
    EXPECT_EQ(d.g.WatchText("display_screws", CountUpSeconds(paid)), test::CountUp(7, 7 + paid))
        << "the counter counts them in one by one";
    // Saved when the panel hid.
    std::string saved = d.g.Saved("others");
    for (int day = 1; day <= 7; ++day) {
      std::string entry = "|FidelityDay" + std::to_string(day) + ":" + c.after[day - 1] + "|";
      EXPECT_NE(saved.find(entry), std::string::npos) << entry;
    }
    EXPECT_NE(saved.find("ScrewsSave:" + std::to_string(7 + paid) + "|"), std::string::npos);
  }
}

TEST(DailyRewards, ManyScrewsFlyAsAFewAndAllArriveOnTheCounter) {
  DailyGame d("1111111", 0);
  d.Open();
  int paid = 0;
  for (int day = 1; day <= 7; ++day) {
    d.Press(d.Box(day));
    paid += kScrews[day - 1];
  }
  d.Close();
  EXPECT_EQ(d.El("Particle_Screws")->Get<ParticleSystem>()->emitted(), Fidelity::kMaxFlying);
  d.g.Run(CountUpSeconds(paid));
  EXPECT_EQ(d.g.TextOf("display_screws"), std::to_string(paid));
  EXPECT_EQ(d.States(), "0000000");
}

TEST(DailyRewards, StartsOnNewDaysMakeTheNextDaysReady) {
  // Never started: the first start makes Day1 ready, each later start on a
  // new day the next one, a second start on a day nothing more.
  Clock clock(1);
  GameHarness g(std::map<std::string, std::string>{{"others", "GuideWelcome:1|GuideRun:1|GuideMerge:1"}});
  g.Start();
  auto restart_on = [&](int day) {
    clock.Set(day);
    FindManagementApp()->RestartGame(true);
    bool back = false;
    for (int i = 0; i < 600 && !back; ++i) {
      g.Run(1.0 / 60);
      back = g.engine().scene()->name() == "GameScene" && FindManagementApp() != nullptr;
    }
    ASSERT_TRUE(back) << "the game scene did not come back";
    g.Run(0.5);
  };
  auto states = [] {
    std::string s;
    for (int d = 1; d <= 7; ++d)
      s += std::to_string(FindManagementApp()->fidelity_reward_status[FidelityKey("Day" + std::to_string(d))]);
    return s;
  };
  EXPECT_EQ(states(), "1000000");
  restart_on(3);  // days need not follow each other
  restart_on(3);
  restart_on(4);
  EXPECT_EQ(states(), "1110000");
  // One visit claims all three; the counter gets their sum.
  Fidelity* f = Fidelity::Find();
  f->Open();
  g.Run(0.4);
  for (int day = 1; day <= 3; ++day) f->Claim(day);
  f->Close();
  g.Run(CountUpSeconds(5 + 8 + 10));
  EXPECT_EQ(g.TextOf("display_screws"), std::to_string(5 + 8 + 10));
  // The rest of the row, then one more new day: Day1 again.
  for (int day = 4; day <= 7; ++day) FindManagementApp()->fidelity_reward_status[FidelityKey("Day" + std::to_string(day))] = 2;
  Fidelity::Find()->Open();
  g.Run(0.4);
  Fidelity::Find()->Close();
  g.Run(0.5);
  restart_on(5);
  EXPECT_EQ(states(), "1000000");
}

TEST(DailyRewards, WideScreensMoveTheTitleCloseAndRowsUpOnce) {
  struct Case {
    int w, h;
    float up;
  } cases[] = {{540, 960, 0}, {720, 1000, 10}};  // 0.5625 and 0.72 wide
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EngineOptions o;
    o.screen_w = c.w;
    o.screen_h = c.h;
    DailyGame d("1000000", 7, o);
    Element* title = d.El("Title_Fidelity");
    Element* days = d.El("Panel_Days");
    float title_y = title->local_position().y;
    std::vector<float> rows;
    for (int i = 0; i < days->ChildCount(); ++i) rows.push_back(days->Child(i)->local_position().y);
    for (int visit = 0; visit < 2; ++visit) {
      d.Open();
      d.Close();
    }
    EXPECT_FLOAT_EQ(title->local_position().y, title_y + c.up);
    for (int i = 0; i < days->ChildCount(); ++i) {
      EXPECT_FLOAT_EQ(days->Child(i)->local_position().y, rows[i] + c.up * static_cast<float>(i + 1)) << i;
      EXPECT_FLOAT_EQ(days->Child(i)->local_scale().y, c.up > 0 ? 0.9f : 1.f) << i;
    }
  }
}

}  // namespace
}  // namespace motos

// The prize wheel in the real scene: what each kind of spin costs and when it
// can be made, where the wheel stops and what it pays there, the day's videos
// and the free spin after an interstitial, and the save at closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "board/inventory.h"
#include "board/turbo.h"
#include "core/management_app.h"
#include "platform/ad_sdk.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "core/number_text.h"
#include "services/moto_names.h"
#include "services/norvane_ads.h"
#include "shop/roulette.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

// The start of the saved "others" text. The entries are joined by "|", so the constructor adds its
// own "|" before ScrewsSave.
const char* kGuide = "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideRoulette:1";

// The real scene, started from a save with the given screws and running under the given ad
// settings. saved_sdk is declared before g, so the old settings are copied before the harness is
// built, and the destructor body puts them back while g still exists.
struct Wheel {
  explicit Wheel(int screws, int videos = 3, unsigned seed = 1, AdSdkSettings sdk = {})
      : saved_sdk(AdSdk::Instance().settings()),
        g({{"others", std::string(kGuide) + "|ScrewsSave:" + std::to_string(screws)}}, Options(seed)) {
    // The settings go in before the scene loads and the ads are created, so both start under the
    // test's video policy.
    AdSdk::Instance().SetSettings(sdk);
    g.Load();
    NorvaneAds::Create();
    g.engine().StepFrames(1);
    AdSdk::Instance().JoinInit();
    // Start-up refills the videos on a new day, and every start of a test is one.
    app().roulette_pending_videos = videos;
    // The video count was written straight into the field, so the alert has to be set again to
    // match it.
    app().SetRouletteAlert();
  }
  ~Wheel() { AdSdk::Instance().SetSettings(saved_sdk); }
  // Static because it is called while g is still being initialised. The fixed seed makes the
  // engine's random choices repeatable from run to run.
  static EngineOptions Options(unsigned seed) {
    EngineOptions o;
    o.seed = seed;
    o.seed_given = true;
    return o;
  }

  ManagementApp& app() { return g.app(); }
  // Looks among hidden elements too, so the panel and its parts can be reached while closed. Shown
  // and Tap use Find, which gives null for a closed panel.
  Element* El(const std::string& name) { return g.engine().FindAmongAll(name); }
  Roulette& panel() { return *El("Panel_Roulette")->Get<Roulette>(); }
  bool Shown(const std::string& name) { return g.engine().Find(name) != nullptr; }
  // True only if the element was found and took the press; a missing or disabled button gives
  // false. One frame runs in either case, so the effect of a press can be read straight after.
  bool Tap(const std::string& name) {
    Element* e = g.engine().Find(name);
    bool pressed = e && g.engine().TapElement(e);
    g.engine().StepFrames(1);
    return pressed;
  }
  bool Enabled(const std::string& name) {
    Element* e = El(name);
    return e && e->Get<Button>() && e->Get<Button>()->interactable;
  }
  // Stays void because ASSERT_TRUE leaves the function with a bare return.
  void Open() {
    ASSERT_TRUE(Tap("Button_Roulette"));
    g.Run(0.5);
    ASSERT_TRUE(Shown("Panel_Roulette"));
  }
  // Runs until the wheel has stopped and paid; the seconds it took from the press.
  double UntilStopped() {
    // Counts game time in steps of 0.1 s, so the result is rounded up to the next step, and it is
    // 0 if the wheel already stands still. The 60 s limit turns an endless spin into a failure
    // instead of a hang.
    double t = 0;
    while (panel().spinning() && t < 60) {
      g.Run(0.1);
      t += 0.1;
    }
    EXPECT_FALSE(panel().spinning()) << "the wheel never stopped";
    return t;
  }
  bool NeedleOn(const char* segment) {
    return Touching(El("collider_aguja")->Get<BoxCollider>(), El(segment)->Get<BoxCollider>());
  }

  AdSdkSettings saved_sdk;
  test::GameHarness g;
};

// What the player holds that a prize can change.
struct Holdings {
  int screws = 0;
  float turbo = 0;
  double money = 0;  // in units of the empty letter
  size_t boxes = 0;  // video-moto boxes dropped or waiting
  static Holdings Of(Wheel& w) {
    Holdings h;
    h.screws = w.app().screws_save;
    h.turbo = Turbo::Wide().time_amount;
    const LetterMoney& m = Program().money_letters;
    // Folds the groups from the largest letter down to the empty one: with 5 in group 0 and 2 in
    // group 1, the sum goes 0, 2, 2005. The test i-- > 0 ends the loop before the unsigned index
    // is used below zero.
    for (size_t i = m.names().size(); i-- > 0;) h.money = h.money * 1000 + m.GroupAt(i);
    // Boxes on the board and in the queue are added up, so one moving from the queue to the board
    // between two counts changes nothing.
    h.boxes = w.g.engine().FindAllNamed("Box4(Clone)").size() + FindInventory()->box_queue.size();
    return h;
  }
};

// Brings an amount to the unit of Holdings::money, multiplying by 1000 for each step of its
// letter: 1.2 with a letter at index 2 becomes 1,200,000.
double Units(LetterValue v) {
  const LetterNames& names = Program().final_letters;
  double x = v.value;
  for (int i = names.IndexOf(v.letter); i > 0; --i) x *= 1000;
  return x;
}

TEST(Roulette, DrawsTheFivePrizesOneToTwo) {
  Wheel w(0);
  std::map<std::string, int> count;
  std::set<int> numbers;
  // Nine numbers share 9000 draws, about 1000 each. One number gives 20 screws and two give each
  // other prize, hence 1000 against 2000. The tolerances are about four standard deviations (30
  // and 39), wide enough for chance but not for a wrong share.
  for (int i = 0; i < 9000; ++i) {
    int n = DrawRouletteNumber();
    numbers.insert(n);
    ++count[RoulettePrize(n)];
  }
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NEAR(count["20screws"], 1000, 120);
  for (const char* p : {"turbo", "5screws", "money", "moto"}) EXPECT_NEAR(count[p], 2000, 170) << p;
}

TEST(Roulette, MoneyPrizeIsTwiceThePriceCarriedIntoTheNextLetter) {
  struct Case {
    float price;
    const char* letter;
    LetterValue want;
  } cases[] = {
      {600, "K", {1.2f, "M"}}, {300, "", {600, ""}}, {499.9f, "B", {999.8f, "B"}}, {999.9996f, "K", {2, "M"}},
      {700, "ZZ", {1400, "ZZ"}},  // no letter beyond the last: the value stays
  };
  Wheel w(0);
  for (auto& c : cases) {
    // Doubling 600 K gives 1200 K, which carries to 1.2 M, while 499.9 B gives 999.8 B and stays
    // below the carry. 999.9996 K doubles to just under 2000 K, so it must come out as 2 M within
    // the tolerance.
    LetterValue got = RouletteMoney(c.price, c.letter, 2);
    EXPECT_EQ(got.letter, c.want.letter) << c.price << c.letter;
    EXPECT_NEAR(got.value, c.want.value, 1e-3) << c.price << c.letter;
  }
  // The price is set before the panel opens, since the text is read right after opening and must
  // already show the doubled amount.
  w.app().moto_price[w.app().money_box + "Price"] = 600;
  w.app().moto_letter[w.app().money_box + "Letter"] = "K";
  w.Open();
  EXPECT_EQ(w.g.TextOf("TextMoney"), "1.2 M");
}

TEST(Roulette, ScrewsSpinNeedsThePrice) {
  struct Case {
    int screws;
    bool can_spin;
  } cases[] = {{4, false}, {5, true}, {12, true}};
  for (auto& c : cases) {
    Wheel w(c.screws);
    w.Open();
    EXPECT_EQ(w.Enabled("ButtonScrews"), c.can_spin) << c.screws;
    EXPECT_EQ(w.El("ButtonScrews")->Get<Animator>()->enabled(), c.can_spin) << c.screws;
    EXPECT_EQ(w.Tap("ButtonScrews"), c.can_spin) << c.screws;
    // A press that slips through a stale button is refused too.
    if (!c.can_spin) w.panel().SpinRoulette(2);
    EXPECT_EQ(w.panel().spinning(), c.can_spin) << c.screws;
    if (!c.can_spin) {
      EXPECT_EQ(w.app().screws_save, c.screws);
      continue;
    }
    w.UntilStopped();
    // A screws prize is paid into the same count the price is taken from, so it has to be added
    // back: 12 screws with the 20 prize end at 12 - 5 + 20 = 27.
    int prize = w.panel().prize() == "20screws" ? 20 : w.panel().prize() == "5screws" ? 5 : 0;
    EXPECT_EQ(w.app().screws_save, c.screws - 5 + prize) << c.screws << " " << w.panel().prize();
  }
}

// Spins until every prize has come out once: each time the needle rests on the
// drawn prize's segment alone, and that prize, and only it, is paid once.
TEST(Roulette, StopsOnTheDrawnPrizeAndPaysItOnce) {
  // Forty spins cost at most 200 screws, so the price can be met throughout.
  Wheel w(1000);
  w.Open();
  const std::map<std::string, const char*> segment = {{"20screws", "collider_20Screws"},
                                                      {"turbo", "collider_Turbo"},
                                                      {"5screws", "collider_5Screws"},
                                                      {"money", "collider_Money"},
                                                      {"moto", "collider_Moto"}};
  std::set<std::string> seen;
  for (int spin = 0; spin < 40 && seen.size() < 5; ++spin) {
    Holdings before = Holdings::Of(w);
    // Worked out before the press, from the price standing then, so that it can be compared with
    // what the spin pays.
    LetterValue money = RouletteMoney(ValueOr(w.app().moto_price, w.app().money_box + "Price", 0.f),
                                      ValueOr(w.app().moto_letter, w.app().money_box + "Letter", std::string()), 2);
    ASSERT_TRUE(w.Tap("ButtonScrews"));
    // One enabled button is enough to fail: during a spin there is neither a second spin nor a way
    // out.
    EXPECT_FALSE(w.Enabled("ButtonScrews") || w.Enabled("ButtonVideo") || w.Enabled("Button_Roulette_Cerrar"));
    double took = w.UntilStopped();
    std::string prize = w.panel().prize();
    seen.insert(prize);
    EXPECT_GE(took, 4.0) << prize;
    // Checks the other four segments as well, so a needle resting across a border fails.
    for (auto& [p, shape] : segment) EXPECT_EQ(w.NeedleOn(shape), p == prize) << prize << " needle on " << shape;
    // The player reads what was won.
    const std::map<std::string, std::string> won = {
        {"20screws", "You won 20 screws!"}, {"5screws", "You won 5 screws!"}, {"turbo", "You won 150 s of turbo!"},
        {"money", "You won " + FloatToText(money.value) + (money.letter.empty() ? "" : " " + money.letter) + "!"},
        {"moto", "You won a " + MotoDisplayName(w.app().video_moto) + "!"}};
    EXPECT_EQ(w.g.TextOf("Text_Roulette_Info"), won.at(prize));
    w.g.Run(1.0);  // the board pays its pending money
    Holdings after = Holdings::Of(w);
    // The count before was taken ahead of the press, so the price of 5 is in the difference: 20 -
    // 5 = 15, 5 - 5 = 0, and -5 for the other prizes.
    EXPECT_EQ(after.screws - before.screws, prize == "20screws" ? 15 : prize == "5screws" ? 0 : -5) << prize;
    // The sizes are unsigned, so a lost box would wrap round to a huge number and fail too.
    EXPECT_EQ(after.boxes - before.boxes, prize == "moto" ? 1u : 0u) << prize;
    EXPECT_NEAR(after.money - before.money, prize == "money" ? Units(money) : 0, 1e-6) << prize;
    // The prize is 150 s, and some turbo may run out during the second that has passed, so more
    // than 140 must have been added. With another prize the time may only stay or fall.
    if (prize == "turbo")
      EXPECT_GT(after.turbo, before.turbo + 140);
    else
      EXPECT_LE(after.turbo, before.turbo);
    // Nothing more arrives later.
    w.g.Run(2.0);
    // Turbo is left out of this second comparison because its time may run down by itself.
    Holdings later = Holdings::Of(w);
    EXPECT_EQ(later.screws, after.screws);
    EXPECT_EQ(later.boxes, after.boxes);
    EXPECT_EQ(later.money, after.money);
    EXPECT_TRUE(w.Enabled("ButtonScrews"));
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Roulette, AScrewsPrizeCountsUpOnTheScrewsCounter) {
  Wheel w(1000, 3, 7);
  w.Open();
  std::set<std::string> seen;
  for (int spin = 0; spin < 60 && seen.size() < 2; ++spin) {
    ASSERT_TRUE(w.Tap("ButtonScrews"));
    w.UntilStopped();
    const std::string prize = w.panel().prize();
    // Only the two screws prizes move this counter upwards; other spins just cost 5 and are passed
    // over.
    if (prize != "20screws" && prize != "5screws") continue;
    seen.insert(prize);
    SCOPED_TRACE(prize);
    // Paid for the spin and won: the counter shows the price taken, then
    // counts the flying screws in one by one up to what is held.
    const int held = w.app().screws_save, won = prize == "20screws" ? 20 : 5;
    EXPECT_EQ(w.g.TextOf("display_screws"), std::to_string(held - won)) << "the screws are still flying";
    // The time watched grows with the prize: 6.5 s for 20 screws and 3.5 s for 5. If 1015 are held
    // after winning 20, the counter must go from 995 up to 1015.
    EXPECT_EQ(w.g.WatchText("display_screws", 0.5 + 0.2 * won + 2), test::CountUp(held - won, held));
  }
  EXPECT_EQ(seen.size(), 2u) << "both screws prizes came up";
}

TEST(Roulette, VideoSpinsUseTheDaysVideos) {
  struct Case {
    AdVideoPolicy policy;
    int videos;
    bool spins;
  } cases[] = {{AdVideoPolicy::kWatch, 3, true}, {AdVideoPolicy::kWatch, 1, true}, {AdVideoPolicy::kSkip, 1, false},
               {AdVideoPolicy::kWatch, 0, false}};
  for (auto& c : cases) {
    AdSdkSettings sdk;
    sdk.video_policy = c.policy;
    // No screws are held, so a spin here can only come from the video.
    Wheel w(0, c.videos, 1, sdk);
    w.Open();
    EXPECT_EQ(w.g.TextOf("TextPendingVideos"), std::to_string(c.videos));
    EXPECT_EQ(w.Enabled("ButtonVideo"), c.videos > 0);
    EXPECT_EQ(w.El("UIParticle")->active_self(), c.videos > 0);
    // The result is not checked, because with no videos left the button is disabled and the press
    // is meant to fail.
    w.Tap("ButtonVideo");
    w.g.Run(sdk.video_seconds + 1.5);  // the video, then the next poll
    EXPECT_EQ(w.panel().spinning(), c.spins) << c.videos;
    if (c.spins) w.UntilStopped();
    // A skipped video gives no spin and is not used up either, so the count stays.
    int left = c.spins ? c.videos - 1 : c.videos;
    EXPECT_EQ(w.app().roulette_pending_videos, left);
    EXPECT_EQ(w.g.TextOf("TextPendingVideos"), std::to_string(left));
    if (c.spins) EXPECT_EQ(w.Enabled("ButtonVideo"), left > 0) << c.videos;
    EXPECT_EQ(w.El("Bright_Roulette")->active_self(), left > 0) << c.videos;
    // A further poll never spins again for the same video.
    w.g.Run(3);
    EXPECT_FALSE(w.panel().spinning());
    EXPECT_EQ(w.app().roulette_pending_videos, left);
  }
}

TEST(Roulette, FreeSpinOnceThenThePaidSpinsAreBack) {
  Wheel w(7, 2);
  // The shop's offer after an interstitial.
  Element* panel = w.El("Panel_Roulette");
  // Children 5 and 6 belong to the paid spins, 7 and 8 to the free one. They are reached by
  // position, so a change in the panel's child order breaks this swap and the checks below.
  for (int i : {5, 6}) panel->Child(i)->SetActive(false);
  for (int i : {7, 8}) panel->Child(i)->SetActive(true);
  panel->Get<Animator>()->Open();
  panel->SetActive(true);
  w.g.Run(0.5);
  ASSERT_TRUE(w.Tap("ButtonFree"));
  EXPECT_FALSE(w.Enabled("ButtonFree"));
  w.UntilStopped();
  for (int i : {5, 6}) EXPECT_TRUE(panel->Child(i)->active_self()) << i;
  for (int i : {7, 8}) EXPECT_FALSE(panel->Child(i)->active_self()) << i;
  int prize = w.panel().prize() == "20screws" ? 20 : w.panel().prize() == "5screws" ? 5 : 0;
  // No price is taken: the 7 screws change only by a screws prize, and the two videos stay as they
  // were.
  EXPECT_EQ(w.app().screws_save, 7 + prize);
  EXPECT_EQ(w.app().roulette_pending_videos, 2);
  EXPECT_FALSE(w.Tap("ButtonFree"));
}

TEST(Roulette, FreeSpinThanksAndTheInfoLineDoNotOverlapAndReopeningInvitesAgain) {
  Wheel w(7, 2);
  Element* panel = w.El("Panel_Roulette");
  for (int i : {5, 6}) panel->Child(i)->SetActive(false);
  for (int i : {7, 8}) panel->Child(i)->SetActive(true);
  panel->Get<Animator>()->Open();
  w.g.Run(0.5);
  Rect info = w.El("Text_Roulette_Info")->ScreenRect(), thanks = w.El("TextThanks")->ScreenRect(),
       free = w.El("ButtonFree")->ScreenRect();
  // Rectangles are given by centre and half size, so they are apart when the centres differ by at
  // least the sum of the half sizes on one axis. Edges that just touch count as apart.
  auto apart = [](Rect a, Rect b) {
    return std::fabs(a.cx - b.cx) >= a.hw + b.hw || std::fabs(a.cy - b.cy) >= a.hh + b.hh;
  };
  EXPECT_TRUE(apart(info, thanks));
  EXPECT_TRUE(apart(free, thanks));
  EXPECT_EQ(w.g.TextOf("Text_Roulette_Info"), "Spin the roulette and win a prize!");
  ASSERT_TRUE(w.Tap("ButtonFree"));
  w.UntilStopped();
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  EXPECT_NE(w.g.TextOf("Text_Roulette_Info").rfind("You won ", 0), std::string::npos);
  panel->Get<Animator>()->Close();
  w.g.Run(1);
  panel->Get<Animator>()->Open();
  w.g.Run(0.5);
  EXPECT_EQ(w.g.TextOf("Text_Roulette_Info"), "Spin the roulette and win a prize!");
}

TEST(Roulette, ClosesOnlyOnceStoppedAndSaves) {
  Wheel w(5);
  w.Open();
  ASSERT_TRUE(w.Tap("ButtonScrews"));
  // Called directly, since the close button is disabled during a spin and a tap would not reach
  // Close.
  w.panel().Close();
  w.g.Run(0.5);
  EXPECT_TRUE(w.Shown("Panel_Roulette")) << "the prize is still to come";
  w.UntilStopped();
  ASSERT_TRUE(w.Tap("Button_Roulette_Cerrar"));
  w.g.Run(0.5);
  EXPECT_FALSE(w.Shown("Panel_Roulette"));
  std::string saved = w.g.Saved("others");
  // The closing "|" keeps a count of 5 from matching a saved 50.
  EXPECT_NE(saved.find("ScrewsSave:" + std::to_string(w.app().screws_save) + "|"), std::string::npos) << saved;
}

// A refused value leaves the defaults of 5 and 20 in place and reports a problem, whether one
// field is wrong or the whole text cannot be parsed.
TEST(Roulette, TableRefusesWrongValues) {
  namespace fs = std::filesystem;
  struct Case {
    const char* json;
    int spin, big;
    bool problem;
  } cases[] = {
      {R"({"spin_screws": 7, "big_screws": 30})", 7, 30, false},
      {R"({"spin_screws": -1})", 5, 20, true},
      {R"({"turbo_seconds": "long"})", 5, 20, true},
      {"{not json", 5, 20, true},
  };
  // The process id keeps test runs going on at the same time from writing to one another's file.
  fs::path p = fs::temp_directory_path() / ("roulette_table_" + std::to_string(::getpid()) + ".json");
  // Each case overwrites the same file. The stream is a temporary, so the text is flushed and the
  // file closed before the table is loaded.
  for (auto& c : cases) {
    { std::ofstream(p) << c.json; }
    std::vector<std::string> problems;
    RouletteTable t = LoadRouletteTable(p.string(), &problems);
    EXPECT_EQ(t.spin_screws, c.spin) << c.json;
    EXPECT_EQ(t.big_screws, c.big) << c.json;
    EXPECT_EQ(!problems.empty(), c.problem) << c.json;
  }
  fs::remove(p);
}

}  // namespace
}  // namespace motos

// The celebration panels in the real scene: what a new level grants, when the
// panel goes, what its close saves and sends flying; the new-moto panel's
// close and its tutorial follow-up; the counters' reactions to arriving
// particles and the popup that follows a coin.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/start_line.h"
#include "core/number_text.h"
#include "platform/analytics.h"
#include "platform/particles.h"
#include "shop/new_level.h"
#include "tests/play/board_play.h"
#include "ui/counter_effects.h"
#include "ui/popup_text.h"

namespace motos {
namespace {

// The guide with the later steps done but those named in `undone`.
std::string Guide(const std::string& undone = "") {
  // `undone` is searched as plain text, so a comma-separated list works: "Mission,Wheels" yields
  // GuideMission:0 and GuideWheels:0 and the other three steps 1. The insects, store and turbo
  // steps are done whatever is passed.
  std::string s = std::string(test::kBoardGuide) + "|GuideInsects:1|GuideStore:1|GuideTurbo:1";
  for (const char* step : {"Menu", "Meteorology", "Mission", "Roulette", "Wheels"})
    s += std::string("|Guide") + step + (undone.find(step) == std::string::npos ? ":1" : ":0");
  return s;
}
// Every guide step the panels look at is done: closing opens no dialogue.
const std::string kAllGuide = Guide();

// A board whose screen elements are looked up in two ways: Shown() gives null for a hidden
// element, Any() finds it hidden or not, which the checks on closed panels need.
struct Panels : test::Board {
  explicit Panels(const std::string& others) : Board(test::BoardSave({"Moto1"}, 3, others)) {}
  Element* Shown(const char* name) { return engine().Find(name); }
  Element* Any(const char* name) { return engine().FindAmongAll(name); }
  int OpenSlots() {
    int n = 0;
    for (int i = 1; i <= 15; ++i) n += ValueOr(app().slot_status, SlotKey(i, "Status"), 0) == 1;
    return n;
  }
  int Lines() { return FindStartLine()->total_arrows; }
  // One batch of merge progress big enough for a level at the current one.
  void GainLevel() {
    // The batch grows with the level: 0.08 at level 4. At level 0 the max keeps it at 0.02, since
    // a product with 0 would add nothing.
    app().level_progress = 0.99f;
    app().AddLevel(0.02f * std::max(1, app().level));
  }
  void Tap(const char* name) { ASSERT_TRUE(engine().TapElement(Shown(name))) << name; }
  std::string Screws() { return g.TextOf("display_screws"); }
};

TEST(NewLevelPanel, EachLevelGrantsItsRewardsAndClosingSavesAndFliesTheScrews) {
  // One row per level reached, with the rewards that come besides the three screws: level 3 brings
  // a line and a slot, 18 only a slot, 5 neither.
  struct Case {
    int level;  // the level reached
    bool line, slot;
  } cases[] = {{1, false, true}, {2, false, true}, {3, true, true}, {5, false, false},
               {15, true, true}, {18, false, true}, {19, false, false}, {40, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Panels p(kAllGuide + "|ScrewsSave:10|Level:" + std::to_string(c.level - 1));
    int slots = p.OpenSlots(), lines = p.Lines();
    ASSERT_EQ(p.Screws(), "10");
    p.GainLevel();
    p.Run(0.3);
    EXPECT_FALSE(p.Shown("Panel_NewLevel")) << "half a second after the level";
    p.Run(0.4);
    ASSERT_TRUE(p.Shown("Panel_NewLevel"));
    EXPECT_EQ(p.app().level, c.level);
    EXPECT_EQ(p.OpenSlots(), slots + (c.slot ? 1 : 0));
    EXPECT_EQ(p.Lines(), lines + (c.line ? 1 : 0));
    // The reward is already in the stored total, 10 + 3, while the text still reads 10; it catches
    // up only after the close, when the screws arrive.
    EXPECT_EQ(p.app().screws_save, 13);
    EXPECT_EQ(p.Screws(), "10") << "the counter waits for the flying screws";
    EXPECT_EQ(p.Shown("Image_Line_NewLevel") != nullptr, c.line);
    EXPECT_EQ(p.Shown("Image_Slot_NewLevel") != nullptr, c.slot);
    EXPECT_TRUE(p.Shown("Image_Screw_NewLevel"));
    EXPECT_EQ(p.g.TextOf("Text_Amount"), "+1") << "first reward picture shows its amount";
    // Each reward says what it is.
    for (auto [picture, label] : {std::pair{"Image_Line_NewLevel", "Start place"},
                                  std::pair{"Image_Screw_NewLevel", "Screws"},
                                  std::pair{"Image_Slot_NewLevel", "Board slot"}}) {
      // Any() is used because a picture for a reward this level lacks is hidden, yet its label and
      // amount are checked too.
      Element* l = p.Any(picture)->FindChild("Text_Label");
      ASSERT_NE(l, nullptr) << picture;
      EXPECT_EQ(l->Get<Text>()->text, label) << picture;
      EXPECT_EQ(p.Any(picture)->FindChild("Text_Amount")->Get<Text>()->text.rfind("+", 0), 0u) << picture;
    }
    EXPECT_EQ(p.engine().analytics().Count("newLevel"), 1u);
    auto* hand = p.Any("Image_NewLevel_Cerrar_PointerHand")->Get<Image>();
    EXPECT_EQ(hand->enabled(), c.level == 1);
    // By the end of this run 3.2 s have passed since the level. Other levels have closed by
    // themselves, while level 1 stays until its button is tapped.
    p.Run(2.5);
    if (c.level == 1) {
      EXPECT_TRUE(p.Shown("Panel_NewLevel")) << "the first level waits for the player";
      p.Tap("Button_NewLevel_Cerrar");
      p.Run(0.5);
    }
    EXPECT_FALSE(p.Shown("Panel_NewLevel"));
    // The bar ends the entry, so 13 cannot match 130. The save is checked before the three seconds
    // given to the screws to land, so it must not wait for their arrival.
    EXPECT_NE(p.g.Saved("others").find("ScrewsSave:13|"), std::string::npos);
    EXPECT_NE(p.g.Saved("others").find("Level:" + std::to_string(c.level) + "|"), std::string::npos);
    p.Run(3);
    EXPECT_EQ(p.Screws(), "13") << "the screws flew in";
    EXPECT_FALSE(p.Any("Particle_Screws(Clone)"));
  }
}

TEST(NewLevelPanel, ALevelGainedWhileTheLastIsShownGetsItsOwnShowAndRewards) {
  Panels p(kAllGuide + "|ScrewsSave:0|Level:4");
  int slots = p.OpenSlots(), lines = p.Lines();
  p.GainLevel();  // 5: screws
  p.Run(1);
  // The same component serves both shows, so the pointer stays good and shown_level() tells which
  // level is on display.
  auto* panel = p.Any("Panel_NewLevel")->Get<NewLevel>();
  ASSERT_TRUE(p.Shown("Panel_NewLevel"));
  EXPECT_EQ(panel->shown_level(), 5);
  p.GainLevel();  // 6, while 5 is shown: line, screws and slot
  // Long enough for the first show to close and the second to open. Level 5 gives 3 screws and
  // level 6 another 3 with a line and a slot, hence the totals 6, +1 and +1.
  p.Run(3.5);
  ASSERT_TRUE(p.Shown("Panel_NewLevel")) << "shown again for the second level";
  EXPECT_EQ(panel->shown_level(), 6);
  p.Run(3);
  EXPECT_FALSE(p.Shown("Panel_NewLevel"));
  EXPECT_EQ(p.app().screws_save, 6);
  EXPECT_EQ(p.OpenSlots(), slots + 1);
  EXPECT_EQ(p.Lines(), lines + 1);
  p.Run(3);
  EXPECT_EQ(p.Screws(), "6");
}

TEST(NewLevelPanel, ClosingByHandBeforeTheTimerClosesOnce) {
  Panels p(kAllGuide + "|ScrewsSave:0|Level:1");
  p.GainLevel();
  p.Run(1);
  p.Tap("Button_NewLevel_Cerrar");
  // Both taps must find the button shown; the second must not start another close. One burst under
  // the canvas stands for one close.
  p.Tap("Button_NewLevel_Cerrar");
  p.Run(0.1);
  int bursts = 0;
  for (auto& e : p.Any("Canvas")->children()) bursts += e->name == "Particle_Screws";
  EXPECT_EQ(bursts, 1);
  EXPECT_EQ(p.g.WatchText("display_screws", 4), test::CountUp(0, 3)) << "the screws counted in one by one";
}

// The scene's dialogue layer, showing the run dialogue as a player may meet it.
void ShowRunDialogue(Engine& e) {
  Element* run = e.FindAmongAll("Panel_Dialogue_Run");
  run->SetActive(true);
  run->parent()->SetActive(true);
}

TEST(NewMotoPanel, CloseOpensTheFirstGuideThatAppliesAndSaves) {
  // The row's model count and its undone steps decide together: with all five undone, 10 opens the
  // menu guide but 8 the meteorology one, and 5 opens none. Wheels opens at 10 and not at 9. With
  // several candidates only the first opens.
  struct Case {
    int motos;
    std::string undone;  // guide steps still 0
    const char* opens;   // nullptr: none
  } cases[] = {
      {10, "Menu,Meteorology,Mission,Roulette,Wheels", "Panel_Dialogue_Menu"},
      {8, "Menu,Meteorology,Mission,Roulette,Wheels", "Panel_Dialogue_Meteorology"},
      {10, "Mission,Roulette,Wheels", "Panel_Dialogue_Missions"},
      {8, "Roulette,Wheels", "Panel_Dialogue_Roulette"},
      {10, "Wheels", "Panel_Dialogue_Wheels"},
      {9, "Wheels", nullptr},
      {5, "Menu,Meteorology,Mission,Roulette,Wheels", nullptr},
      {40, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motos);
    SCOPED_TRACE(c.undone);
    Panels p(Guide(c.undone));
    p.app().unlock_motos = c.motos;
    ShowRunDialogue(p.engine());
    p.Run(0.1);
    p.Any("Panel_NewMoto")->SetActive(true);
    p.Run(0.5);
    EXPECT_FALSE(p.Shown("Canvas_DIALOGUE")) << "the panel hides the dialogue layer";
    EXPECT_FALSE(p.Any("Panel_Dialogue_Run")->active_self()) << "and each of its dialogues";
    EXPECT_EQ(p.engine().analytics().Count("newMoto"), 1u);
    // Set after the panel has opened, so finding 77 in the save shows that the close wrote it.
    p.app().screws_save = 77;
    p.Tap("Button_NewMoto_Cerrar");
    p.Run(0.5);
    EXPECT_FALSE(p.Shown("Panel_NewMoto"));
    int shown = 0;
    // Counts the dialogues' own flags, so a second guide switched on beneath the first would be
    // noticed; Shown() then also needs the layer itself to be on.
    for (auto& d : p.Any("Canvas_DIALOGUE")->children()) shown += d->active_self();
    EXPECT_EQ(shown, c.opens ? 1 : 0);
    if (c.opens) EXPECT_TRUE(p.Shown(c.opens));
    EXPECT_NE(p.g.Saved("others").find("ScrewsSave:77|"), std::string::npos) << "the close saves";
  }
}

TEST(NewMotoPanel, EventCarriesThePlayersFiguresAndTheHandComesForTheFirstNewModel) {
  for (int motos : {2, 3}) {
    Panels p(kAllGuide);
    p.app().unlock_motos = motos;
    p.app().level = 4;
    p.Any("Panel_NewMoto")->SetActive(true);
    p.Run(0.2);
    auto sent = p.engine().analytics().sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().first, "newMoto");
    EXPECT_EQ(std::get<long long>(sent.back().second.at("motos")), motos);
    EXPECT_EQ(std::get<long long>(sent.back().second.at("level")), 4);
    EXPECT_EQ(p.Any("Image_NewMoto_Cerrar_PointerHand")->Get<Image>()->enabled(), motos == 2);
  }
}

// The screws counter, fed bursts by hand so each step can be watched.
struct Counter : Panels {
  Counter() : Panels(kAllGuide) {}
  // Any name: the counter goes by the counter the burst names.
  Element* Burst(int amount, int less, const char* counter = ManagementParticle::kScrewsCounter,
                 const char* name = "Particle_Prize_Screws") {
    // The fields are filled in before the engine adopts the element, which takes ownership; the
    // returned pointer is only borrowed.
    auto e = std::make_unique<Element>(name);
    auto* mp = e->Add<ManagementParticle>();
    mp->amount = amount;
    mp->less_amount = less;
    mp->counter = counter;
    return engine().Adopt(std::move(e), nullptr);
  }
  // The distinct texts the counter shows over `seconds`.
  std::vector<std::string> Watch(double seconds) {
    // Starts with the text before the first frame, so a change made in the arrival call itself
    // appears as the first entry.
    std::vector<std::string> seen{Screws()};
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      engine().StepFrames(1);
      if (Screws() != seen.back()) seen.push_back(Screws());
    }
    return seen;
  }
};

TEST(CounterEffects, ScrewsCountUpOneStepAtATimeAndEndOnTheTotal) {
  // From 10, an amount of 5 in steps of 2 shows 12, 14 and then 15: the last step is cut to what
  // is left. With an amount of 0 the list is just 12, as the text is set within the arrival call.
  struct Case {
    int amount, less;
    bool second_burst;
    int total;  // the stored screws, shown at the end
    std::vector<std::string> seen;
    const char* counter = ManagementParticle::kScrewsCounter;
  } cases[] = {
      {3, 1, false, 13, {"10", "11", "12", "13"}},
      {5, 2, false, 15, {"10", "12", "14", "15"}},
      {0, 1, false, 12, {"12"}},                // nothing to count: the total at once
      {3, 0, false, 13, {"10", "11", "12", "13"}},  // a step below 1 counts by 1 and still ends
      {3, 1, true, 15, {"10", "11", "12", "13", "15"}},  // the second burst only shows in the final refresh
      {3, 1, false, 13, {"10"}, ""},        // a burst for no counter
      {3, 1, false, 13, {"10"}, "money"},   // nor one for another counter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount * 10 + c.less);
    Counter k;
    k.app().screws_save = 10;
    // Puts 10 on the display before the stored total moves on, so the counter lags behind as it
    // does after a reward.
    k.app().DisplayScrews(0);
    k.app().screws_save = c.total;
    AddingEffect* fx = AddingEffect::Current();
    ASSERT_TRUE(fx);
    fx->OnParticleArrived(k.Burst(c.amount, c.less, c.counter));
    if (c.second_burst) fx->OnParticleArrived(k.Burst(2, 1));
    auto* text = k.Any("display_screws")->Get<Text>();
    // The pulse is expected only where a count runs: not for an amount of 0, nor for a burst that
    // names another counter or none.
    if (c.amount > 0 && c.seen.size() > 1) {
      EXPECT_EQ(text->font_size, static_cast<int>(std::ceil(fx->screws_font_size * 1.5))) << "the step pulses";
    }
    EXPECT_EQ(k.Watch(2), c.seen);
    EXPECT_FALSE(fx->isAlive);
    EXPECT_EQ(text->font_size, fx->screws_font_size);
  }
}

TEST(CounterEffects, CoinsReachingTheMoneyCounterRefreshItAndLevelStarsPulseTheLevel) {
  Counter k;
  MoneyIncrements pay{{"K", 12.f}};
  k.app().AddMoney(pay, false);
  std::string expected = FormatMoney(Program().money_letters, k.app().decimal_separator);
  // Proves that AddMoney with false left the text stale; otherwise the later comparison would pass
  // without a refresh.
  ASSERT_NE(k.g.TextOf("display_money"), expected);
  k.app().ShowParticle("Particle_Money_Display", nullptr, 0, 0, 0, "", 0, 0);
  k.Run(3);
  EXPECT_EQ(k.g.TextOf("display_money"), expected);
  EXPECT_FALSE(k.Any("Particle_Money_Display(Clone)"));
  EXPECT_EQ(k.Any("display_money")->local_scale().x, 1.f);

  auto* level = k.Any("display_level")->Get<Text>();
  int size = level->font_size;
  k.app().ShowParticle("Particle_Level", nullptr, 5, 0, 0, "", 0, 0);
  // The pulse is over before the three seconds end, so the largest size is tracked frame by frame.
  int biggest = size;
  for (int i = 0; i < 180; ++i) {
    k.engine().StepFrames(1);
    biggest = std::max(biggest, level->font_size);
  }
  EXPECT_EQ(biggest, static_cast<int>(std::ceil(size * 1.5)));
  EXPECT_EQ(level->font_size, size);
  EXPECT_FALSE(k.Any("Particle_Level(Clone)"));
}

TEST(PopupText, FollowsItsCoinFadesWithItAndGoesTheFrameAfterIt) {
  Counter k;
  Element* coins = k.app().ShowParticle("Particle_Money_EndLine", nullptr, 0, 0, 0, "", 0, 0);
  ASSERT_TRUE(coins);
  coins->SetPosition({0.5f, -1.f, 0});
  k.app().ShowParticle("Popup_Text_Money", coins, 0, 0, 150.f, "K", 0, 0);
  Element* popup = k.Any("Popup_Text_Money(Clone)");
  ASSERT_TRUE(popup);
  auto* text = popup->Get<Text>();
  EXPECT_EQ(text->text, "+150 K");
  EXPECT_FALSE(text->enabled()) << "hidden until it stands on its coin";
  k.engine().StepFrames(10);
  EXPECT_TRUE(text->enabled());
  // The popup is a screen element and the coin a world one, so the particle's position is
  // projected before comparing. The check allows 40 pixels either way.
  Element* first = FirstParticle(coins);
  ASSERT_TRUE(first);
  Vec2 at = k.engine().WorldToScreen(first->Position());
  EXPECT_NEAR(popup->Position().x, at.x, 40.f);
  EXPECT_NEAR(popup->Position().y, at.y, 40.f);
  k.engine().StepFrames(30);
  EXPECT_LT(text->color.a, 1.f) << "fades with the coin";
  // Raw pointers would dangle once the elements are destroyed; these references read null instead,
  // which ends the loop and proves the popup gone one frame later.
  ElementRef coins_ref(coins), popup_ref(popup);
  while (coins_ref.Get()) k.engine().StepFrames(1);
  k.engine().StepFrames(1);
  EXPECT_FALSE(popup_ref.Get());
}

}  // namespace
}  // namespace motos

// Insects and weather in the real scene: swarms walking out and back, the
// smash taps and what they count, the reward insect with its pickup and
// offer, the timer's draw table, the weather patches and the crawl through
// them, and the two video offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/insects.h"
#include "board/inventory.h"
#include "board/management_moto.h"
#include "board/meteorology.h"
#include "board/timed_events.h"
#include "board/movement.h"
#include "board/turbo.h"
#include "core/management_app.h"
#include "platform/ad_sdk.h"
#include "services/norvane_ads.h"
#include "shop/video_rewarded.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using test::BoardSave;

// Past every tutorial step the insects and the weather ask about.
const std::string kTaught = std::string(test::kBoardGuide) +
                            "|GuideInsects:1|GuideInsects2:1|GuideMeteorology:1|GuideMeteorology2:1|GuideTurbo2:1";

// A game whose timer stays quiet unless a test starts an event itself, with
// a video service whose videos last two seconds.
struct Game : Board {
  explicit Game(const std::vector<std::string>& models = {"Moto1"}, const std::string& others = kTaught)
      : Board(BoardSave(models, 3, others)), saved(AdSdk::Instance().settings()) {
    AdSdkSettings s;
    s.video_seconds = 2;
    AdSdk::Instance().SetSettings(s);
    NorvaneAds::Get();
    AdSdk::Instance().JoinInit();
    app().next_insect = 1000000;
    Run(0.1);
  }
  ~Game() {
    AdSdk::Instance().SetSettings(saved);
  }
  std::vector<Element*> Clones(const std::string& name) { return engine().FindAllNamed(name + "(Clone)"); }
  size_t Live(const std::string& name) {
    size_t n = 0;
    for (Element* e : Clones(name))
      if (!e->destroyed()) ++n;
    return n;
  }
  // Taps the newest live insect of a kind; false when there is none.
  bool SmashOne(const std::string& name) {
    auto all = Clones(name);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (!(*it)->destroyed()) {
        Tap((*it)->Position());
        return true;
      }
    return false;
  }
  VideoRewarded& Offer(const char* panel) { return *E().FindAmongAll(panel)->Get<VideoRewarded>(); }
  float Pending(const std::string& letter) {
    float sum = 0;
    for (auto& [l, v] : inv().money_letters)
      if (l == letter) sum += v;
    return sum;
  }
  AdSdkSettings saved;
};

TEST(Swarm, TenInsectsOnePerHalfSecondWalkOutAndBackAndEscapeWithoutAReward) {
  Game g;
  timed_events::Start(g.app(), 7);  // a mosquito swarm
  EXPECT_TRUE(g.app().insect_reward);
  EXPECT_TRUE(g.app().creating_insects);
  const float template_size = 1;
  std::vector<double> made{Time().realtime};
  while (Time().realtime < made[0] + 5.5) {
    size_t before = g.Live("Mosquito");
    g.engine().StepFrames(1);
    if (g.Live("Mosquito") > before) made.push_back(Time().realtime);
  }
  ASSERT_EQ(made.size(), 10u);
  for (size_t i = 1; i < made.size(); ++i) EXPECT_NEAR(made[i] - made[i - 1], 0.5, 1.5 / 60) << i;
  EXPECT_FALSE(g.app().creating_insects);
  EXPECT_EQ(g.app().insects.size(), 10u);
  Element* first = g.Clones("Mosquito").front();
  EXPECT_NEAR(first->local_scale().x, template_size / 1.5f, 1e-5f);
  // Out to the turning stop, mirrored on the way home, then gone.
  std::vector<Vec3> stops = MovementInsects::Stops();
  ASSERT_GE(stops.size(), 7u);
  auto* mv = first->Get<MovementInsects>();
  ElementRef alive = first;
  bool turned = false;
  while (alive && Time().time < 40) {
    g.engine().StepFrames(1);
    if (alive && !mv->move_left && !turned) {
      turned = true;
      EXPECT_NEAR(Distance(first->Position(), stops[6]), 0, 0.05f);
      EXPECT_TRUE(first->Get<SpriteRenderer>()->flip_x);
    }
  }
  EXPECT_TRUE(turned);
  EXPECT_FALSE(alive) << "home again at its first stop, it escapes";
  EXPECT_FALSE(g.app().insect_reward);
  g.Run(6);
  EXPECT_TRUE(g.app().insects.empty());
  EXPECT_EQ(g.Live("Mosquito"), 0u) << "an escaped swarm brings no reward insect";
  EXPECT_EQ(g.app().mission_smash, 0);
}

TEST(Swarm, OneEscapedInsectMeansNoRewardInsect) {
  Game g;
  timed_events::Start(g.app(), 2);  // bees
  g.Run(5.2);
  // Nine smashed, the tenth (the last made) left to fly home.
  for (int i = 0; i < 9; ++i) {
    Element* oldest = nullptr;
    for (Element* e : g.Clones("Abeja"))
      if (!e->destroyed()) {
        oldest = e;
        break;
      }
    ASSERT_NE(oldest, nullptr);
    g.Tap(oldest->Position());
  }
  EXPECT_EQ(g.app().insects.size(), 1u);
  EXPECT_EQ(g.app().mission_smash, 9);
  g.Run(25);
  EXPECT_FALSE(g.app().insect_reward);
  EXPECT_EQ(g.Live("Abeja"), 0u);
  EXPECT_EQ(g.Clones("Turbo2Up").size(), 0u);
}

TEST(Swarm, WhileTheGameIsPausedNoInsectIsMade) {
  Game g;
  timed_events::Start(g.app(), 1);
  EXPECT_EQ(g.Live("Avispa"), 1u);
  g.engine().clock().time_scale = 0;
  g.Run(3);
  EXPECT_EQ(g.Live("Avispa"), 1u);
  g.engine().clock().time_scale = 1;
  g.Run(0.3);
  EXPECT_EQ(g.Live("Avispa"), 2u) << "and goes on once it runs again";
}

// A swarm tap counts and bursts; the last smash of a whole swarm brings the
// glowing reward insect, whose smash leaves a 30 s turbo pickup and an offer
// of twice the price of the model reached last.
TEST(Swarm, AllSmashedGivesTheRewardInsectItsPickupTurboAndTheOffer) {
  Game g;
  ManagementApp& app = g.app();
  app.money_box = "Moto3";
  app.moto_price["Moto3Price"] = 600;
  app.moto_letter["Moto3Letter"] = "K";
  VideoRewarded& offer = g.Offer("Panel_Video");
  offer.amount = -1;
  timed_events::Start(app, 8);
  // The first tap: counts, the small burst, no offer.
  g.Run(0.1);
  ASSERT_TRUE(g.SmashOne("Mosquito"));
  EXPECT_EQ(app.mission_smash, 1);
  EXPECT_EQ(app.smashed_insects, 1);
  EXPECT_TRUE(app.insect_killed);
  EXPECT_GE(g.Clones("Particle_Insects_Death_Small").size(), 1u);
  EXPECT_EQ(g.Clones("Turbo2Up").size(), 0u);
  EXPECT_EQ(offer.amount, -1) << "a swarm insect prepares nothing";
  // Every other insect smashed as it comes.
  for (int i = 0; i < 40 && (app.creating_insects || !app.insects.empty()); ++i) {
    g.Run(0.25);
    while (!app.insects.empty()) g.SmashOne("Mosquito");
  }
  EXPECT_EQ(app.mission_smash, 10);
  g.Run(1.1);
  ASSERT_EQ(g.Live("Mosquito"), 1u) << "the reward insect";
  Element* reward = g.Clones("Mosquito").back();
  auto* mv = reward->Get<MovementInsects>();
  EXPECT_FLOAT_EQ(mv->speed, 4);
  EXPECT_FLOAT_EQ(reward->local_scale().x, 1);
  EXPECT_EQ(reward->Get<SpriteRenderer>()->material, "Materials/mosquito_glow_material");
  EXPECT_TRUE(app.insects.empty()) << "it is not one of the swarm";
  g.Run(0.5);
  ElementRef smashed = reward;
  g.Tap(reward->Position());
  EXPECT_FALSE(smashed);
  EXPECT_EQ(app.mission_smash, 11);
  EXPECT_EQ(app.smashed_insects, 11);
  EXPECT_GE(g.Clones("Particle_Insects_Death_Big").size(), 1u);
  ASSERT_EQ(g.Clones("Turbo2Up").size(), 1u);
  EXPECT_FLOAT_EQ(offer.amount, 1.2f);
  EXPECT_EQ(offer.letter, "M");
  EXPECT_EQ(offer.reward, "money");
  EXPECT_FALSE(offer.reward_without_video);
  // The pickup: 30 s of turbo and the offer on screen, naming its amount.
  g.Tap(g.Clones("Turbo2Up").front()->Position());
  EXPECT_NEAR(Turbo::Wide().time_amount, 30, 0.01);
  g.Run(0.5);
  EXPECT_EQ(app.turbo_factor, 2);
  EXPECT_TRUE(E().FindAmongAll("Panel_Video")->active_self());
  EXPECT_EQ(g.g.TextOf("Text_Video_Quantity"), "1.2 M");
}

TEST(Swarm, SmashesCountForTheMissionAndTheStatisticsThroughASave) {
  std::map<std::string, std::string> saved;
  {
    Game g;
    g.app().mission_smash = 48;
    g.app().smashed_insects = 100;
    timed_events::Start(g.app(), 6);
    g.Run(1.2);
    ASSERT_TRUE(g.SmashOne("Mosquito"));
    ASSERT_TRUE(g.SmashOne("Mosquito"));
    EXPECT_EQ(g.app().mission_smash, 50);
    g.app().SetPlayerPrefData();
    for (const char* key : {"slot", "others", "moto", "services", "money"}) saved[key] = g.g.Saved(key);
  }
  Board again(saved);
  EXPECT_EQ(again.app().mission_smash, 50);
  EXPECT_EQ(again.app().smashed_insects, 102);
}

// The insects tutorial: the first insect of a swarm carries a hand until one
// is smashed; when the swarm is over, the step is done and its dialogue goes.
TEST(SwarmTutorial, FirstInsectCarriesAHandAndTheSwarmsEndClosesTheDialogue) {
  Game g({"Moto1"}, std::string(test::kBoardGuide) + "|GuideInsects:1|GuideMeteorology:1|GuideMeteorology2:1");
  Element* dialogue = E().FindAmongAll("Panel_Dialogue_Insects");
  ASSERT_NE(dialogue, nullptr);
  dialogue->parent()->SetActive(true);
  dialogue->SetActive(true);
  timed_events::Start(g.app(), 3);
  Element* first = g.Clones("Abeja").front();
  Element* hand = first->Get<MovementInsects>()->pointer_hand.Get();
  ASSERT_NE(hand, nullptr);
  g.Run(0.6);
  EXPECT_NEAR(Distance(hand->Position(), first->Position() - Vec3{0, 0.3f, 0}), 0, 0.02f) << "it follows below";
  EXPECT_EQ(g.Live("PointerHand"), 1u) << "only the first insect has one";
  ElementRef hand_ref = hand;
  g.Tap(first->Position());
  EXPECT_FALSE(hand_ref) << "the hand goes with its insect";
  EXPECT_EQ(g.app().Guide("Insects2"), 0);
  g.Run(25);  // the rest fly home
  EXPECT_EQ(g.app().Guide("Insects2"), 1);
  EXPECT_FALSE(dialogue->active_self());
  EXPECT_FALSE(dialogue->parent()->active_self());
}

// ------------------------------------------------------------ draw table --

TEST(TimedEventTable, DrawsAndTheWeatherTutorialOverrides) {
  struct Case {
    int guide_meteorology, guide_meteorology2;
    // What draws 1..10 bring: insect name or the weather's name.
    std::vector<std::string> events;
    std::vector<std::string> names;  // meteorology_name left in the state
  } cases[] = {
      {1, 1,
       {"Avispa", "Abeja", "Abeja", "Rain", "Snow", "Mosquito", "Mosquito", "Mosquito", "Mosquito", "Mosquito"},
       {"", "", "", "Rain", "Snow", "", "", "", "", ""}},
      // Before the weather tutorial: mosquitoes instead of weather, the name kept.
      {0, 0,
       {"Avispa", "Abeja", "Abeja", "Mosquito", "Mosquito", "Mosquito", "Mosquito", "Mosquito", "Mosquito",
        "Mosquito"},
       {"", "", "", "Rain", "Snow", "", "", "", "", ""}},
      {0, 1,
       {"Avispa", "Abeja", "Abeja", "Mosquito", "Mosquito", "Mosquito", "Mosquito", "Mosquito", "Mosquito",
        "Mosquito"},
       {"", "", "", "Rain", "Snow", "", "", "", "", ""}},
      // The weather tutorial waits for its first weather: rain, whatever the draw.
      {1, 0, std::vector<std::string>(10, "Rain"), std::vector<std::string>(10, "Rain")},
  };
  for (const Case& c : cases)
    for (int draw = 1; draw <= 10; ++draw) {
      TimedEvent ev = ChooseTimedEvent(draw, c.guide_meteorology, c.guide_meteorology2);
      std::string got = ev.insect.empty() ? ev.meteorology_name : ev.insect;
      EXPECT_EQ(got, c.events[draw - 1]) << c.guide_meteorology << c.guide_meteorology2 << " draw " << draw;
      EXPECT_EQ(ev.meteorology_name, c.names[draw - 1]) << c.guide_meteorology << c.guide_meteorology2 << " draw " << draw;
    }
}

// The timer itself, over many seeded events: in ten, one wasp swarm, two bee
// swarms, one rain, one snow and five mosquito swarms.
TEST(TimedEventTable, FrequenciesOverManySeededEvents) {
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    EngineOptions opts;
    opts.seed = seed;
    opts.seed_given = true;
    test::GameHarness h(BoardSave({}, 3, kTaught), opts);
    h.Start();
    ManagementApp& app = h.app();
    std::map<std::string, int> seen;
    const int events = 2000;
    for (int i = 0; i < events; ++i) {
      app.next_insect = -1;
      h.engine().StepFrames(1);
      EXPECT_GT(app.next_insect, 0) << "the event fired and re-armed";
      int kinds = 0;
      for (const char* name : {"Avispa", "Abeja", "Mosquito", "Particle_Meteorology_Rain", "Particle_Meteorology_Snow"})
        for (Element* e : h.engine().FindAllNamed(std::string(name) + "(Clone)")) {
          if (e->destroyed()) continue;
          ++seen[name];
          ++kinds;
          E().Destroy(e);
        }
      ASSERT_EQ(kinds, 1) << "one event at a time";
      h.engine().StopRoutines(&app);
      // The patches the weather showed go again.
      for (auto& p : E().FindAmongAll("meteorology")->children()) p->SetActive(false);
    }
    const std::map<std::string, double> expected = {{"Avispa", 0.1},
                                                    {"Abeja", 0.2},
                                                    {"Particle_Meteorology_Rain", 0.1},
                                                    {"Particle_Meteorology_Snow", 0.1},
                                                    {"Mosquito", 0.5}};
    for (auto& [name, share] : expected)
      EXPECT_NEAR(seen[name] / static_cast<double>(events), share, 0.035) << name;
  }
}

// --------------------------------------------------------------- weather --

std::vector<Element*> Patches() {
  std::vector<Element*> out;
  for (auto& p : E().FindAmongAll("meteorology")->children()) out.push_back(p.get());
  return out;
}

TEST(Weather, TwentyPatchesByTheFifteenthSecondEachOnceInChildOrderFromARandomStart) {
  for (unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    Game g;
    E().SeedRandom(seed);
    const double start = Time().realtime;
    timed_events::Start(g.app(), 5);  // snow
    EXPECT_EQ(g.app().meteorology_name, "Snow");
    EXPECT_EQ(g.Clones("Particle_Meteorology_Snow").size(), 1u) << "the falling snow";
    std::vector<Element*> patches = Patches();
    ASSERT_EQ(patches.size(), 20u);
    std::vector<int> order;
    std::vector<double> when;
    std::vector<bool> was(20, false);
    int showings = 0;
    while (Time().realtime < start + 15.2) {
      g.engine().StepFrames(1);
      std::vector<int> fresh;
      for (int k = 0; k < 20; ++k) {
        bool now = patches[k]->active_self();
        if (now && !was[k]) {
          ++showings;
          fresh.push_back(k);
          EXPECT_EQ(patches[k]->Get<SpriteRenderer>()->sprite, "meteorology/Snow");
        }
        was[k] = now;
      }
      // Two shown in one frame: in the order they follow the first.
      const int first = order.empty() ? (fresh.empty() ? 0 : fresh[0]) : order[0];
      std::sort(fresh.begin(), fresh.end(), [&](int a, int b) { return (a - first + 20) % 20 < (b - first + 20) % 20; });
      for (int k : fresh) {
        order.push_back(k);
        when.push_back(Time().realtime - start);
      }
    }
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(showings, 20) << "each exactly once";
    for (int i = 1; i < 20; ++i) EXPECT_EQ(order[i], (order[0] + i) % 20) << "child order, wrapping 19 to 0";
    EXPECT_LE(when[9], 10 + 11 / 60.0) << "ten in the first ten seconds, one a second";
    EXPECT_NEAR(when[1] - when[0], 1, 1.5 / 60);
    EXPECT_NEAR(when[11], when[10], 1e-9) << "then two at a time";
    EXPECT_NEAR(when[19] - when[10], 4, 0.1) << "two a second";
    EXPECT_LE(when[19], 15 + 16 / 60.0);
  }
}

// The weather tutorial's first weather is rain whatever the draw; its first
// patch carries a hand, and when all are out the step is done and its
// dialogue goes. The falling rain's sound follows the sound setting.
TEST(WeatherTutorial, FirstWeatherIsRainWithAHandAndItsEndClosesTheDialogue) {
  Game g({"Moto1"}, std::string(test::kBoardGuide) + "|GuideInsects:1|GuideInsects2:1|GuideMeteorology:1");
  Element* dialogue = E().FindAmongAll("Panel_Dialogue_Meteorology");
  ASSERT_NE(dialogue, nullptr);
  dialogue->parent()->SetActive(true);
  dialogue->SetActive(true);
  timed_events::Start(g.app(), 1);  // a wasp draw
  EXPECT_EQ(g.Live("Avispa"), 0u);
  EXPECT_EQ(g.app().meteorology_name, "Rain");
  ASSERT_EQ(g.Clones("Particle_Meteorology_Rain").size(), 1u);
  AudioSource* rain = g.Clones("Particle_Meteorology_Rain").front()->Get<AudioSource>();
  EXPECT_FALSE(rain->mute);
  g.Run(1.05);
  Element* first = nullptr;
  for (Element* p : Patches())
    if (p->active_self()) first = p;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Get<ManagementMeteorology>()->pointer_hand);
  Program().settings_sounds = 0;
  g.Run(1);
  EXPECT_TRUE(rain->mute) << "muted within a second";
  Program().settings_sounds = 1;
  g.Run(1);
  EXPECT_FALSE(rain->mute);
  EXPECT_EQ(g.app().Guide("Meteorology2"), 0);
  g.Run(12.5);
  EXPECT_EQ(g.app().Guide("Meteorology2"), 1);
  EXPECT_FALSE(dialogue->active_self());
  EXPECT_FALSE(dialogue->parent()->active_self());
}

TEST(Weather, APatchPaysTheVideoModelsPriceOnceAndNothingWithoutAPrice) {
  Game g;
  ManagementApp& app = g.app();
  Inventory::Wide().block_removing = true;
  app.video_moto = "Moto5";
  app.moto_price["Moto5Price"] = 12.5f;
  app.moto_letter["Moto5Letter"] = "M";
  timed_events::Start(app, 4);
  g.Run(15.5);
  std::vector<Element*> shown;
  for (Element* p : Patches())
    if (p->active_self()) shown.push_back(p);
  ASSERT_EQ(shown.size(), 20u);
  g.Tap(shown[0]->Position());
  EXPECT_FLOAT_EQ(g.Pending("M"), 12.5f);
  EXPECT_FALSE(shown[0]->Get<ManagementMeteorology>()->isClickable);
  // Again while its splash plays: nothing.
  g.Tap(shown[0]->Position());
  EXPECT_FLOAT_EQ(g.Pending("M"), 12.5f);
  g.Run(1.2);
  EXPECT_FALSE(shown[0]->active_self()) << "cleared once the splash is over";
  EXPECT_TRUE(shown[0]->Get<ManagementMeteorology>()->isClickable) << "ready for the next weather";
  // No price for the model offered by video: the patch still clears, for nothing.
  app.moto_letter.erase("Moto5Letter");
  g.Tap(shown[5]->Position());
  g.Run(1.2);
  EXPECT_FALSE(shown[5]->active_self());
  EXPECT_FLOAT_EQ(g.Pending("M"), 12.5f);
}

TEST(Weather, UntappedPatchesAreHintedAtFifteenSecondsAndGoneAtEighteen) {
  Game g;
  timed_events::Start(g.app(), 4);
  g.Run(1.05);
  Element* first = nullptr;
  for (Element* p : Patches())
    if (p->active_self()) first = p;
  ASSERT_NE(first, nullptr);
  auto* patch = first->Get<ManagementMeteorology>();
  g.Run(14.5);
  EXPECT_FALSE(patch->pointer_hand);
  g.Run(0.6);
  EXPECT_TRUE(patch->pointer_hand) << "hinted";
  EXPECT_TRUE(first->active_self());
  g.Run(3);
  EXPECT_FALSE(first->active_self()) << "gone";
  g.Run(15);  // the last ones came at 15 s and live 18 s
  for (Element* p : Patches()) EXPECT_FALSE(p->active_self());
  EXPECT_EQ(g.Clones("PointerHand").size(), 0u) << "no hand is left behind";
}

TEST(Weather, ATurboRiderCrawlsThroughAPatchAndCannotSprintThere) {
  Game g({"Moto10"});
  timed_events::Start(g.app(), 4);
  g.Run(15.2);  // every patch out
  g.app().turbo_factor = 2;
  g.DragSlot(1, E().Find("start_line")->Position() + Vec3{0, 0.3f, 0});
  ManagementMoto* mm = Board::RecordOn(1);
  ASSERT_NE(mm, nullptr);
  Element* rider = mm->moto_running.Get();
  ASSERT_NE(rider, nullptr);
  Movement* mv = rider->Get<Movement>();
  ManagementMoto* rec = rider->Get<ManagementMoto>();
  for (int f = 0; f < 60 * 2 && !rec->meteorology_effect; ++f) g.engine().StepFrames(1);
  ASSERT_TRUE(rec->meteorology_effect) << "a patch lies on the road";
  Vec3 from = rider->Position();
  g.engine().StepFrames(1);
  if (rider->Position() != mv->targetPosition) EXPECT_NEAR(Distance(from, rider->Position()), 0.5f / 60, 1e-5f);
  double sprints = g.app().sprints_done;
  g.Tap(rider->Position());
  EXPECT_EQ(g.app().sprints_done, sprints) << "no sprint in the weather";
}

// ---------------------------------------------------------------- offers --

// The money box: closed at once it pays its amount; a watched video doubles
// the amount shown and paid first.
TEST(MoneyBoxOffer, PaysOnClosingAndAWatchedVideoDoublesIt) {
  struct Case {
    float price;
    bool video;
    float paid;
    std::string letter, shown;
  } cases[] = {
      {300, false, 300, "K", "300 K"},
      {300, true, 600, "K", "600 K"},
      {600, true, 1.2f, "M", "1.2 M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + (c.video ? " with video" : ""));
    Game g;
    Inventory::Wide().block_removing = true;
    ManagementApp& app = g.app();
    app.money_box = "Moto4";
    app.moto_price["Moto4Price"] = c.price;
    app.moto_letter["Moto4Letter"] = "K";
    ASSERT_TRUE(g.inv().Allocate("MoneyBox", "Box6", "", 0, false, false));
    g.Run(1.5);
    Element* box = g.Clones("Box6").front();
    g.Tap(box->Position());
    Element* panel = E().FindAmongAll("Panel_MoneyBox");
    ASSERT_TRUE(panel->active_self());
    VideoRewarded& offer = g.Offer("Panel_MoneyBox");
    if (c.video) {
      ASSERT_TRUE(g.engine().TapElement(E().FindAmongAll("Button_MoneyBox_Video")));
      g.Run(AdSdk::Instance().settings().video_seconds + 1.2);
      EXPECT_TRUE(offer.video_seen);
      EXPECT_EQ(g.g.TextOf("Text_Revenue_MoneyBox"), c.shown);
      g.Run(1.2);  // it closes itself a second later
    } else {
      EXPECT_EQ(g.g.TextOf("Text_Revenue_MoneyBox"), c.shown);
      ASSERT_TRUE(g.engine().TapElement(E().FindAmongAll("Button_MoneyBox_Cerrar")));
      g.Run(0.5);
    }
    EXPECT_FALSE(panel->active_self());
    EXPECT_FLOAT_EQ(g.Pending(c.letter), c.paid);
    // A second close (by hand after the scheduled one) pays nothing more.
    offer.Close();
    EXPECT_FLOAT_EQ(g.Pending(c.letter), c.paid);
  }
}

TEST(InsectOffer, ClosedWithoutTheVideoGrantsNothingAndABoxRewardOfThreeQueuesOnAFullBoard) {
  Game g({"Moto1", "Moto1", "Moto2"});  // three open slots, all full
  Inventory::Wide().block_removing = true;
  ManagementApp& app = g.app();
  Element* panel = E().FindAmongAll("Panel_Video");
  VideoRewarded& offer = g.Offer("Panel_Video");
  auto open = [&](const char* reward, float amount, const char* letter) {
    offer.reward = reward;
    offer.amount = amount;
    offer.letter = letter;
    offer.reward_without_video = false;
    panel->SetActive(true);
    g.Run(0.3);
  };
  // Money, closed without the video: nothing.
  int screws = app.screws_save;
  open("money", 1.2f, "M");
  EXPECT_EQ(g.g.TextOf("Text_Video_Quantity"), "1.2 M");
  ASSERT_TRUE(g.engine().TapElement(E().FindAmongAll("Button_Video_Cerrar")));
  g.Run(0.5);
  EXPECT_FALSE(panel->active_self());
  EXPECT_FLOAT_EQ(g.Pending("M"), 0);
  // Money after the video pays twice what it shows.
  open("money", 1.2f, "M");
  ASSERT_TRUE(g.engine().TapElement(E().FindAmongAll("Button_Video")));
  g.Run(AdSdk::Instance().settings().video_seconds + 2.5);
  EXPECT_FALSE(panel->active_self());
  EXPECT_FLOAT_EQ(g.Pending("M"), 2.4f);
  EXPECT_EQ(app.screws_save, screws);
  // Three boxes after the video: the board is full, so they wait in the queue.
  app.rewarded_box = "Moto2";
  open("box", 3, "");
  EXPECT_EQ(g.g.TextOf("Text_Video_Quantity"), "3");
  ASSERT_TRUE(g.engine().TapElement(E().FindAmongAll("Button_Video")));
  g.Run(AdSdk::Instance().settings().video_seconds + 2.5);
  ASSERT_EQ(g.inv().box_queue.size(), 3u);
  for (auto& r : g.inv().box_queue) {
    EXPECT_EQ(r.moto_name, "Moto2");
    EXPECT_EQ(r.box_name, "Box3");
  }
  // Screws after the video.
  open("screw", 5, "");
  ASSERT_TRUE(g.engine().TapElement(E().FindAmongAll("Button_Video")));
  g.Run(AdSdk::Instance().settings().video_seconds + 2.5);
  EXPECT_EQ(app.screws_save, screws + 5);
}

// A whole swarm smashed as it comes, up to its reward insect; null when none came.
Element* SmashSwarm(Game& g) {
  ManagementApp& app = g.app();
  timed_events::Start(app, 8);
  g.Run(0.1);
  for (int i = 0; i < 40 && (app.creating_insects || !app.insects.empty()); ++i) {
    g.Run(0.25);
    while (!app.insects.empty()) g.SmashOne("Mosquito");
  }
  g.Run(1.6);
  for (Element* e : g.Clones("Mosquito"))
    if (!e->destroyed() && e->Get<MovementInsects>()->reward_insect) return e;
  return nullptr;
}

// The first insect offer, in the order a player meets it: the swarm's end
// marks the insects step, then the reward insect's pickup hurries at once and
// the offer points at its close button. Neither comes again, through a save.
TEST(FirstInsectOffer, ItsPickupHurriesAndItsCloseButtonIsPointedAtOnce) {
  struct Case {
    const char* what;
    std::string others;
    bool first;  // this game's next offer is its first
  } cases[] = {
      {"a new player", std::string(test::kBoardGuide) + "|GuideInsects:1|GuideMeteorology:1|GuideMeteorology2:1",
       true},
      {"a save from before the flag, insects step long done", kTaught, true},
      {"the first offer already shown", kTaught + "|FirstOfferShown:True", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string saved_others;
    {
      Game g({"Moto1"}, c.others);
      ManagementApp& app = g.app();
      Element* hand = E().FindAmongAll("Image_Video_Cerrar_PointerHand");
      for (int offer = 1; offer <= 2; ++offer) {
        SCOPED_TRACE("offer " + std::to_string(offer));
        const bool first = c.first && offer == 1;
        Element* reward = SmashSwarm(g);
        ASSERT_NE(reward, nullptr);
        EXPECT_EQ(app.Guide("Insects2"), 1) << "set by the swarm's end, before the reward insect";
        g.Tap(reward->Position());
        ASSERT_EQ(g.Live("Turbo2Up"), 1u);
        Element* pickup = g.Clones("Turbo2Up").back();
        EXPECT_EQ(pickup->Child(0)->active_self(), first) << "the pickup's instant hurry";
        g.Tap(pickup->Position());
        g.Run(0.5);
        ASSERT_TRUE(E().FindAmongAll("Panel_Video")->active_self());
        EXPECT_EQ(hand->Get<Image>()->enabled(), first) << "the hand on the offer's close button";
        EXPECT_TRUE(app.first_offer_shown);
        g.Offer("Panel_Video").Close();
        g.Run(31);  // the pickup's turbo runs out
      }
      g.app().OnApplicationQuit();
      saved_others = g.g.Saved("others");
    }
    EXPECT_NE(saved_others.find("|FirstOfferShown:True"), std::string::npos);
  }
}

}  // namespace
}  // namespace motos

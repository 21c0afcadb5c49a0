// The first start's show on the real scene, from an empty data folder: what it
// plays on the board and the new game it hands over.
// With MOTOS_INTRO_SHOTS=DIR set, five moments of it are written there as PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "board/inventory.h"
#include "board/management_box.h"
#include "board/management_moto.h"
#include "board/start_line.h"
#include "guide/animated_init.h"
#include "platform/analytics.h"
#include "platform/controls.h"
#include "platform/log.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

using test::GameHarness;

// Compared whole with ShowEvents() at the end of the first test, so each name must be sent exactly
// once and in this order.
const std::vector<std::string> kSteps = {
    "AnimatedInit",           "AnimatedInitCreateBoxes",       "AnimatedInitOpenBoxes",
    "AnimatedInitMergingMotos", "AnimatedInitRunningMotos",    "AnimatedInitCreateInsects",
    "AnimatedInitApplyingTurbo", "AnimatedInitCreateMeteorology", "AnimatedInitStopAnimatedInit"};

// Drives one game through the show. The tests reach the show's flags through intro() and the board
// through the lookups below, and music_heard gathers over the frames that Step() runs.
struct Show {
  explicit Show(EngineOptions opts = {}) : g({}, opts) {}
  // ASSERT_TRUE needs a function that returns void, so the start can't sit in the constructor.
  // That also leaves a gap between construction and Begin() in which a test can change settings
  // the show starts with.
  void Begin() {
    g.Start();
    ASSERT_TRUE(test::IntroductionRunning(g));
  }
  // Looked up afresh on each call, because the component goes when the show ends. The tests read
  // null as "the show is over", so don't keep the pointer across frames.
  AnimatedInit* intro() { return g.app().element()->Get<AnimatedInit>(); }
  // One frame; notes whether the background music was heard.
  void Step() {
    g.engine().StepFrames(1);
    // The flag only ever goes up. Frames run with g.Run() bypass this check, so a test that asks
    // about music_heard has to advance through Step(), Frames() or Until().
    if (auto* m = Music(); m && !m->mute) music_heard = true;
  }
  // Runs frames until the show's flag is set (or it has ended).
  bool Until(bool AnimatedInit::*flag, double limit = 60) {
    // The limit counts 1/60 s a frame, so 60 means about 3600 frames. The flag is read before
    // stepping: one that is already up costs no frame.
    for (double t = 0; t < limit; t += 1.0 / 60) {
      // Must come before the flag is read, which would go through a null pointer once the show is
      // over. A show that ended early therefore counts as a failure, even if the flag was set in
      // its last frame.
      if (!intro()) return false;
      if (intro()->*flag) return true;
      Step();
    }
    return false;
  }
  void Frames(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) Step();
  }
  // A tap on the closing card's button, when one shows.
  void TapCard() {
    // A card's button that isn't found is skipped, so this can be called on every frame, with or
    // without a card up.
    for (const char* card : {"Button_Intro_Next", "Button_Intro_Start"})
      if (Element* b = g.engine().Find(card)) g.engine().TapElement(b);
  }
  bool music_heard = false;
  // The models on the board by count, riding or not.
  std::map<std::string, int> Models() {
    // Keyed by real_name, so two Moto28 give {"Moto28", 2}. Entries without a record are left out
    // of the count.
    std::map<std::string, int> out;
    for (auto& [id, ref] : Inventory::Wide().motos)
      if (auto* mm = Inventory::RecordOf(ref.Get())) out[mm->real_name] += 1;
    return out;
  }
  std::vector<std::string> ShowEvents() {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of the name, so this is a prefix test.
    // Sending order and repeats are kept, which lets the comparison with kSteps catch a step sent
    // twice or out of turn.
    for (auto& [name, values] : g.engine().analytics().sent())
      if (name.rfind("AnimatedInit", 0) == 0) out.push_back(name);
    return out;
  }
  Element* Any(const char* name) { return g.engine().FindAmongAll(name); }
  bool Shown(const char* name) { return Any(name) && Any(name)->ActiveInHierarchy(); }
  // Null passes through, so Music() is null when there is no such element, and Step() checks for
  // that.
  AudioSource* Sound(Element* e) { return e ? e->Get<AudioSource>() : nullptr; }
  AudioSource* Music() { return Sound(Any("music")); }
  Element* Stage() { return Any("Animated_Init"); }
  void Shoot(const std::string& name) {
    const char* dir = std::getenv("MOTOS_INTRO_SHOTS");
    // Without the variable nothing is rendered, and the checks run the same either way.
    if (!dir) return;
    std::string err;
    EXPECT_TRUE(RenderScreenshot(g.engine(), (std::filesystem::path(dir) / (name + ".png")).string(), &err)) << err;
  }

  GameHarness g;
};

TEST(Introduction, FirstStartPlaysTheWholeShowAndHandsOverANewGame) {
  Show s;
  s.Begin();
  ManagementApp& app = s.g.app();
  // Screws the player held before the show come back after it.
  app.screws_save = 7;
  s.g.Run(0.5);
  EXPECT_EQ(s.g.TextOf("display_level"), "50");
  EXPECT_EQ(s.g.TextOf("display_screws"), "5000");
  // The new game has three slots, so nine more make slot 12 the last one open. In the same way
  // three lines and five more give the 8 below.
  EXPECT_EQ(app.slot_status[SlotKey(12, "Status")], 1) << "nine slots more for the show";
  EXPECT_EQ(FindStartLine()->total_arrows, 8) << "five lines more";
  s.g.Run(1.5);
  s.Shoot("intro_boxes_falling");

  ASSERT_TRUE(s.Until(&AnimatedInit::opened_boxes));
  s.g.Run(0.1);
  // The counts add up to 12, one moto for each open slot. Moto28, Moto34, Moto35 and Moto37 come
  // twice and are the four pairs to merge.
  EXPECT_EQ(s.Models(), (std::map<std::string, int>{{"Moto28", 2}, {"Moto31", 1}, {"Moto32", 1}, {"Moto34", 2},
                                                    {"Moto35", 2}, {"Moto37", 2}, {"Moto39", 1}, {"Moto42", 1}}));
  EXPECT_EQ(s.g.engine().FindAllNamed("Box5(Clone)").size(), 0u);

  ASSERT_TRUE(s.Until(&AnimatedInit::merging_motos));
  // A copy, because block_motoId is read again after the motos ride and these ids are still needed
  // then to show that the merged motos are gone.
  std::vector<int32_t> paired = s.intro()->block_motoId;
  EXPECT_EQ(paired.size(), 8u) << "four pairs";
  s.g.Run(1.2);
  s.Shoot("intro_merges");
  // Each pair merged once into the next model; the results stand unpaired.
  ASSERT_TRUE(s.Until(&AnimatedInit::running_motos));
  // Two Moto28 give a Moto29, two Moto34 a Moto35, two Moto35 a Moto36 and two Moto37 a Moto38.
  // The Moto35 here is thus a result, not one of the first two. With the four single motos that
  // leaves eight, just enough for the eight lines.
  EXPECT_EQ(s.Models(), (std::map<std::string, int>{{"Moto29", 1}, {"Moto31", 1}, {"Moto32", 1}, {"Moto35", 1},
                                                    {"Moto36", 1}, {"Moto38", 1}, {"Moto39", 1}, {"Moto42", 1}}));
  for (int32_t id : paired) EXPECT_EQ(Inventory::MotoById(static_cast<uint64_t>(id)), nullptr) << "merged away";
  auto* line = FindStartLine();
  EXPECT_EQ(line->running_motos, line->total_arrows) << "sent until the start line is full";
  EXPECT_TRUE(Inventory::IsMotosRunning());
  const auto& used = s.intro()->block_motoId;
  // A set drops repeats, so the sizes match only if every id is different.
  EXPECT_EQ(std::set<int32_t>(used.begin(), used.end()).size(), used.size()) << "no moto is used twice";

  // 2 s after the start line fills, ten wasps in 5 s; the smashing begins then.
  s.g.Run(6.5);
  // 6.5 s is 4.5 s into the swarm's 5 s, when about nine of the ten should be out and the smashing
  // has not begun. Asking for eight leaves some slack.
  EXPECT_GE(s.g.engine().FindAllNamed("Avispa(Clone)").size(), 8u) << "the swarm is out";
  s.Shoot("intro_wasps");
  ASSERT_TRUE(s.Until(&AnimatedInit::create_insects));
  EXPECT_TRUE(s.g.engine().FindAllNamed("Avispa(Clone)").empty()) << "every wasp smashed";
  EXPECT_TRUE(app.insects.empty());
  s.g.Run(1);
  EXPECT_EQ(app.turbo_factor, 2);
  EXPECT_TRUE(s.Shown("Animated_Init_Rider"));
  s.Shoot("intro_turbo_riders");
  ASSERT_TRUE(s.Until(&AnimatedInit::applying_turbo));
  s.g.Run(2);
  EXPECT_TRUE(s.Shown("Animated_Init_Brr"));
  EXPECT_EQ(app.meteorology_name, "Snow");
  s.Shoot("intro_snow_character");

  ASSERT_TRUE(test::PlayIntroduction(s.g));
  RecordProperty("show_seconds", std::to_string(s.g.engine().clock().realtime));
  std::printf("the show ended after %.2f s\n", s.g.engine().clock().realtime);
  // The new game's board and counters.
  EXPECT_EQ(app.level, 0);
  EXPECT_EQ(s.g.TextOf("display_level"), "0");
  EXPECT_EQ(app.screws_save, 7);
  EXPECT_EQ(s.g.TextOf("display_screws"), "7");
  // Only the K group holds anything, 20, which is the "20.000 K" on the display. The running total
  // has to be reset along with the money in hand.
  for (LetterMoney* m : {&Program().money_letters, &Program().money_letters_total})
    for (size_t i = 0; i < Program().final_letters.size(); ++i)
      EXPECT_EQ(m->GroupAt(i), Program().final_letters.NameAt(i) == "K" ? 20 : 0) << Program().final_letters.NameAt(i);
  EXPECT_EQ(s.g.TextOf("display_money"), "20.000 K");
  EXPECT_EQ(s.g.TextOf("display_money_persec"), "0 / sec");
  EXPECT_EQ(app.turbo_factor, 1);
  // Going up to 15 covers the show's extra slots 4 to 12 and a few beyond. The lookup is among all
  // elements, so a closed slot must have no element at all, not just a hidden one.
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(app.slot_status[SlotKey(n, "Status")], n <= 3 ? 1 : 0) << n;
    EXPECT_EQ((*Inventory::Slot(n))["active"], n <= 3 ? 1 : 0) << n;
    EXPECT_EQ(s.g.engine().FindAmongAll(Inventory::Wide().slot_name + "_" + std::to_string(n)) != nullptr, n <= 3) << n;
    EXPECT_EQ(app.slot_moto_running[SlotKey(n, "MotoRunning")], 0) << n;
  }
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(app.line_status[LineKey(n)], n <= 3 ? 1 : 0) << n;
  // The pointer was taken during the show, so the same start line has to live on into the new
  // game, cut back from 8 places to 3.
  EXPECT_EQ(line->total_arrows, 3);
  EXPECT_EQ(line->running_motos, 0);
  EXPECT_TRUE(Inventory::Wide().motos.empty());
  auto boxes = s.g.engine().FindAllNamed("Box5(Clone)");
  ASSERT_EQ(boxes.size(), 2u);
  for (Element* b : boxes) EXPECT_EQ(b->Get<ManagementBox>()->moto_name, "Moto1");
  // Shown() is false both for a hidden element and for one that no longer exists, so either way of
  // clearing up passes.
  for (const char* gone : {"Panel_Animated", "Canvas_Animated", "Animated_Init", "Panel_Connection"})
    EXPECT_FALSE(s.Shown(gone)) << gone;
  EXPECT_TRUE(s.Shown("Canvas_UI_PINNED"));
  EXPECT_TRUE(s.g.engine().FindAllNamed("Particle_Meteorology_Snow(Clone)").empty());
  for (auto& patch : s.Any("meteorology")->children()) EXPECT_FALSE(patch->active_self());
  EXPECT_EQ(app.Guide("Welcome"), 1);
  EXPECT_EQ(s.ShowEvents(), kSteps);
  for (auto& [name, values] : s.g.engine().analytics().sent())
    if (name.rfind("AnimatedInit", 0) == 0) {
      EXPECT_TRUE(values.count("language")) << name;
      EXPECT_TRUE(values.count("level")) << name;
    }
  for (const char* line_text : {"InitLinesSlots() end", "CreateBoxes() end", "OpenBoxes() end", "Merging() end",
                                "RunningMotos() end", "CreateInsects() end", "ApplyingTurbo() end",
                                "CreateMeteorology() end", "StopAnimatedInit() end"})
    EXPECT_EQ(LogCount(line_text), 1u) << line_text;
  // The boxes land and the tutorial goes on; the welcome is saved at the first save.
  s.g.Run(2);
  EXPECT_TRUE(s.Shown("Panel_Dialogue_Merge"));
  // Quitting is requested first so that Run() comes to an end, and the saved text is read only
  // after it has returned.
  s.g.engine().Quit(0);
  s.g.engine().Run();
  EXPECT_NE(s.g.Saved("others").find("GuideWelcome:1"), std::string::npos);
  EXPECT_NE(s.g.Saved("others").find("ScrewsSave:7"), std::string::npos);
}

TEST(Introduction, TouchesDuringTheShowReachNothing) {
  Show s;
  s.Begin();
  ASSERT_TRUE(s.Until(&AnimatedInit::opened_boxes));
  s.g.Run(0.1);
  auto before = s.Models();
  // A drag from the first slot onto the start line, as a player would.
  SlotRecord& r = *Inventory::Slot(1);
  // The slot record holds world coordinates while input events take screen positions, so both ends
  // of the drag are converted.
  Vec2 from = s.g.engine().WorldToScreen({static_cast<float>(r["slot_x"]), static_cast<float>(r["slot_y"]), 0});
  Vec2 to = s.g.engine().WorldToScreen(s.Any("start_line")->Position());
  // Frames run between the events so that press, move and release arrive separately, as in a real
  // drag. The whole drag takes six frames, short enough that the show itself has not yet merged or
  // sent a moto.
  s.g.engine().PushInput({InputEvent::FingerDown, 0, from});
  s.g.engine().StepFrames(2);
  s.g.engine().PushInput({InputEvent::FingerMove, 0, to});
  s.g.engine().StepFrames(2);
  s.g.engine().PushInput({InputEvent::FingerUp, 0, to});
  s.g.engine().StepFrames(2);
  EXPECT_EQ(FindStartLine()->running_motos, 0);
  EXPECT_EQ(s.Models(), before);
}

TEST(Introduction, MusicAndSoundSettingsHoldThroughTheShow) {
  struct Case {
    int music, sounds;
  } cases[] = {{1, 1}, {0, 1}, {1, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "music " << c.music << ", sounds " << c.sounds);
    Show s;
    // Set before Begin(), so the show starts with these settings already in place.
    Program().settings_music = c.music;
    Program().settings_sounds = c.sounds;
    s.Begin();
    ASSERT_TRUE(s.Until(&AnimatedInit::create_insects));
    s.Step();
    AudioSource* tune = s.Sound(s.Stage()->Child(1));
    // Holds with music off too: the tune is still played, but muted. The sound checked further
    // down differs, as with sounds off it is not played at all and its count stays 0.
    EXPECT_GE(tune->plays, 1) << "the character's tune starts with the turbo";
    EXPECT_EQ(tune->mute, c.music == 0) << "music off mutes the character's tune";
    EXPECT_TRUE(s.Music()->mute) << "the tune plays instead of the music, or music is off";
    ASSERT_TRUE(s.Until(&AnimatedInit::applying_turbo));
    s.Frames(2);
    EXPECT_EQ(s.Music()->mute, c.music == 0) << "the music comes back with the snow";
    AudioSource* brr = s.Sound(s.Stage()->Child(1)->Child(0));
    EXPECT_EQ(brr->plays, c.sounds == 1 ? 1 : 0);
    ASSERT_TRUE(s.Until(&AnimatedInit::create_meteorology));
    s.Frames(0.1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.Sound(s.Stage()->Child(0)->Child(i))->mute, c.sounds == 0) << i;
    // Steps by hand so that music_heard also covers the closing cards. The cap of 3600 frames,
    // about a minute, keeps a show that never ends from hanging the test.
    for (int f = 0; s.intro() && f < 60 * 60; ++f) {
      s.TapCard();
      s.Step();
    }
    ASSERT_EQ(s.intro(), nullptr) << "the show ends";
    EXPECT_EQ(s.music_heard, c.music == 1) << "music off keeps the background muted through the show";
    EXPECT_EQ(s.Music()->mute, c.music == 0);
  }
}

TEST(Introduction, AClosingCardGoesAtItsButtonOrAfterItsTime) {
  // Untouched, the welcome goes after 4 s and the second card after 2 s; a
  // tap on a card's button puts it away sooner.
  for (bool tap : {false, true}) {
    SCOPED_TRACE(tap ? "tapped" : "untouched");
    Show s;
    s.Begin();
    ASSERT_TRUE(s.Until(&AnimatedInit::create_meteorology));
    auto now = [&] { return s.g.engine().clock().realtime; };
    // Steps until the show is on card `card` (0: over); its start time.
    auto until_card = [&](int card) {
      // Gives up after 1800 frames, about 30 s, and returns -1, which the callers' ASSERT_GE turns
      // into a failure.
      for (int f = 0; f < 60 * 30; ++f) {
        if ((card == 0 && !s.intro()) || (s.intro() && s.intro()->card_shown() == card)) return now();
        s.Step();
      }
      return -1.0;
    };
    const double welcome = until_card(1);
    ASSERT_GE(welcome, 0);
    ASSERT_TRUE(s.Shown("Animated_Init_Welcome"));
    Element* next = s.Any("Button_Intro_Next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->FindChild("Text")->Get<Text>()->text, "Next");
    if (tap) {
      s.Frames(0.5);
      // Two taps in one frame put away only the card on screen.
      ASSERT_TRUE(s.g.engine().TapElement(next));
      // The result is not checked, since the first tap may already have put the card away.
      s.g.engine().TapElement(next);
    }
    const double ready = until_card(2);
    ASSERT_GE(ready, 0);
    s.Step();
    // The tapped run waited 0.5 s before its tap, so that is the gap expected. The tolerance of
    // 0.05 s is three frames.
    EXPECT_NEAR(ready - welcome, tap ? 0.5 : 4.0, 0.05);
    EXPECT_FALSE(s.Shown("Animated_Init_Welcome"));
    ASSERT_TRUE(s.Shown("Animated_Init_Ready"));
    EXPECT_EQ(s.g.TextOf("display_level"), "0") << "the new game's counters are back";
    Element* start = s.Any("Button_Intro_Start");
    EXPECT_EQ(start->FindChild("Text")->Get<Text>()->text, "Let's ride!");
    // The welcome is marked as done, and the two boxes appear, only once the second card has gone;
    // both are checked again after the end.
    EXPECT_EQ(s.g.app().Guide("Welcome"), 0);
    EXPECT_TRUE(s.g.engine().FindAllNamed("Box5(Clone)").empty()) << "the first bikes wait for the card";
    if (tap) ASSERT_TRUE(s.g.engine().TapElement(start));
    const double over = until_card(0);
    ASSERT_GE(over, 0);
    EXPECT_NEAR(over - ready, tap ? 1.0 / 60 : 2.0, 0.05);
    s.Frames(0.1);
    EXPECT_FALSE(s.Shown("Animated_Init"));
    EXPECT_EQ(s.g.app().Guide("Welcome"), 1);
    EXPECT_EQ(s.g.engine().FindAllNamed("Box5(Clone)").size(), 2u);
  }
}

TEST(Introduction, WithoutAConnectionTheEndShowsTheConnectionPanel) {
  EngineOptions opts;
  // The device goes offline through the options, before the game is built, so the whole show plays
  // without a connection and must still reach its end.
  opts.device.offline = true;
  Show s(opts);
  s.Begin();
  ASSERT_TRUE(test::PlayIntroduction(s.g));
  EXPECT_TRUE(s.Shown("Panel_Connection"));
  EXPECT_EQ(s.g.app().Guide("Welcome"), 1);
}

}  // namespace
}  // namespace motos

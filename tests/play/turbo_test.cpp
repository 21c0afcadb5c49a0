// The turbo in the real scene: the panel's steps and limits, the guided first
// purchase, the countdown (paused with the game), pickups that lengthen a
// running turbo, and a turbo that goes on after the game is started again.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board/movement.h"
#include "board/turbo.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using test::BoardSave;

std::string Others(const std::string& extra) { return std::string(test::kBoardGuide) + "|GuideTurbo:1|" + extra; }

Vec3 StartLineDrop() {
  Element* sl = E().Find("start_line");
  Vec2 off = sl->Get<BoxCollider>()->offset;
  return sl->Position() + Vec3{off.x, off.y, 0};
}

// The turbo button and its panel, pressed with the finger where the player sees them.
struct TurboGame : Board {
  explicit TurboGame(const std::string& others, std::vector<std::string> models = {"Moto3"})
      : Board(BoardSave(models, 3, others)) {}

  Turbo& turbo() { return *Turbo::Find(); }
  Element* El(const char* name) { return engine().FindAmongAll(name); }
  Button& Btn(const char* name) { return *El(name)->Get<Button>(); }
  bool Interactable(const char* name) { return Btn(name).interactable; }
  bool Animated(const char* name) { return El(name)->Get<Animator>()->enabled(); }
  bool HandShown(const char* name) { return El(name)->Get<Image>()->enabled(); }
  std::string TextOf(const char* name) { return g.TextOf(name); }

  // A finger down and up on the middle of a shown control; false when what
  // lies there is another control.
  bool Press(const char* name) {
    Element* e = engine().Find(name);
    if (!e) return false;
    Rect r = e->ScreenRect();
    long long before = e->Get<Button>()->clicks;
    engine().PushInput({InputEvent::FingerDown, 0, {r.cx, r.cy}});
    engine().StepFrames(1);
    engine().PushInput({InputEvent::FingerUp, 0, {r.cx, r.cy}});
    engine().StepFrames(1);
    return e->Get<Button>()->clicks == before + 1;
  }
  void Open() {
    ASSERT_TRUE(Press("Button_Turbo"));
    ASSERT_TRUE(engine().Find("Panel_Turbo")) << "the panel opens";
  }
  int AddUntilDisabled() {
    int steps = 0;
    while (Interactable("Button_Turbo_Add") && steps < 100) {
      EXPECT_TRUE(Press("Button_Turbo_Add"));
      ++steps;
    }
    return steps;
  }
  Element* Rider() {
    ManagementMoto* mm = RecordOn(1);
    return mm ? mm->moto_running.Get() : nullptr;
  }
};

TEST(TurboPanel, StepsStopAtTheScrewsAndAtOneHour) {
  struct Case {
    int screws;
    int steps;
    const char* time;
    const char* chosen;
  } cases[] = {
      {2, 0, "0:00", "0"},      // fewer than 3 screws: nothing on offer
      {3, 1, "2:30", "3"},
      {10, 3, "7:30", "9"},
      {100, 24, "60:00", "72"},  // the hour is the limit, not the screws
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screws);
    TurboGame t(Others("GuideTurbo2:1|ScrewsSave:" + std::to_string(c.screws)));
    t.Open();
    EXPECT_EQ(t.TextOf("Text_Time_Turbo"), "0:00");
    EXPECT_FALSE(t.Interactable("Button_Turbo_Remove"));
    EXPECT_FALSE(t.Interactable("Button_Turbo_Confirm"));
    EXPECT_EQ(t.Interactable("Button_Turbo_Add"), c.screws >= 3);
    EXPECT_EQ(t.Animated("Button_Turbo_Add"), c.screws >= 3);
    EXPECT_EQ(t.AddUntilDisabled(), c.steps);
    EXPECT_EQ(t.TextOf("Text_Time_Turbo"), c.time);
    EXPECT_EQ(t.TextOf("Text_Screws_Turbo"), c.chosen);
    EXPECT_FALSE(t.Animated("Button_Turbo_Add")) << "its attention effect stops with it";
    EXPECT_EQ(t.Interactable("Button_Turbo_Confirm"), c.steps > 0);
    EXPECT_FALSE(t.HandShown("Image_Turbo_Add_PointerHand")) << "no guide once the step is done";
    EXPECT_EQ(t.app().screws_save, c.screws) << "choosing costs nothing yet";
  }
}

TEST(TurboPanel, RemoveGivesBackAStepAndClosingBuysNothing) {
  TurboGame t(Others("GuideTurbo2:1|ScrewsSave:10"));
  t.Open();
  EXPECT_EQ(t.AddUntilDisabled(), 3);
  ASSERT_TRUE(t.Press("Button_Turbo_Remove"));
  EXPECT_EQ(t.TextOf("Text_Time_Turbo"), "5:00");
  EXPECT_EQ(t.TextOf("Text_Screws_Turbo"), "6");
  EXPECT_TRUE(t.Interactable("Button_Turbo_Add"));
  EXPECT_TRUE(t.Animated("Button_Turbo_Add"));
  ASSERT_TRUE(t.Press("Button_Turbo_Remove"));
  ASSERT_TRUE(t.Press("Button_Turbo_Remove"));
  EXPECT_EQ(t.TextOf("Text_Time_Turbo"), "0:00");
  EXPECT_FALSE(t.Interactable("Button_Turbo_Remove")) << "nothing left to remove";
  EXPECT_FALSE(t.Interactable("Button_Turbo_Confirm"));
  ASSERT_TRUE(t.Press("Button_Turbo_Add"));
  ASSERT_TRUE(t.Press("Button_Turbo_Cerrar"));
  t.Run(1);
  EXPECT_FALSE(t.engine().Find("Panel_Turbo"));
  EXPECT_EQ(t.app().screws_save, 10);
  EXPECT_EQ(t.app().turbo_factor, 1);
  EXPECT_TRUE(t.Interactable("Button_Turbo"));
  // Opened again, it starts from nothing.
  t.Open();
  EXPECT_EQ(t.TextOf("Text_Time_Turbo"), "0:00");
  EXPECT_EQ(t.TextOf("Text_Screws_Turbo"), "0");
}

TEST(TurboPanel, TimeTexts) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{150, "2:30"}, {65, "1:05"}, {0, "0:00"}, {59, "0:59"}, {3600, "60:00"}, {-3, "0:00"}};
  for (const Case& c : cases) EXPECT_EQ(Turbo::FormatTime(c.seconds), c.text) << c.seconds;
}

// A bought turbo: paid, the riders flame and double their speed, the button
// counts down in real seconds, stands still while the game is paused, and
// all comes back when it ends.
TEST(TurboCountdown, BoughtTurboDoublesRidersCountsRealSecondsAndPausesWithTheGame) {
  TurboGame t(Others("GuideTurbo2:1|ScrewsSave:10"));
  t.DragSlot(1, StartLineDrop());
  Element* rider = t.Rider();
  ASSERT_TRUE(rider);
  Color orange = t.El("Button_Turbo")->Get<Image>()->color;
  t.Open();
  ASSERT_TRUE(t.Press("Button_Turbo_Add"));
  ASSERT_TRUE(t.Press("Button_Turbo_Confirm"));
  EXPECT_EQ(t.app().screws_save, 7);
  EXPECT_EQ(t.TextOf("display_screws"), "7");
  // Closing saved the purchase: the screws paid and the time they bought.
  EXPECT_NE(t.g.Saved("others").find("|TurboTime:150|ScrewsSave:7|"), std::string::npos) << t.g.Saved("others");
  t.Run(0.5);
  EXPECT_FALSE(t.engine().Find("Panel_Turbo")) << "confirm closes the panel";
  EXPECT_EQ(t.app().turbo_factor, 2);
  EXPECT_FALSE(t.Interactable("Button_Turbo")) << "no panel while it runs";
  EXPECT_NE(t.El("Button_Turbo")->Get<Image>()->color, orange);
  EXPECT_TRUE(rider->Child(0)->active_self()) << "the turbo flame";
  EXPECT_TRUE(t.El("music")->Get<AudioSource>()->mute);
  EXPECT_GE(t.El("Button_Turbo")->Get<AudioSource>()->plays, 1);
  EXPECT_EQ(t.TextOf("Text_Turbo"), "2:30");
  t.Run(10);
  EXPECT_NEAR(t.app().turbo_time, 140, 1);
  EXPECT_EQ(t.TextOf("Text_Turbo"), Turbo::FormatTime(Turbo::Wide().time_amount));

  // Paused: not a second goes by (one that had begun may still end).
  float at_pause = t.app().turbo_time;
  t.engine().clock().time_scale = 0;
  t.Run(20);
  EXPECT_GE(t.app().turbo_time, at_pause - 1);
  t.engine().clock().time_scale = 1;
  t.Run(30);
  EXPECT_NEAR(t.app().turbo_time, at_pause - 30, 2);

  t.Run(125);
  EXPECT_EQ(Turbo::Wide().time_amount, 0);
  EXPECT_EQ(t.app().turbo_time, 0);
  EXPECT_EQ(t.app().turbo_factor, 1);
  EXPECT_EQ(t.TextOf("Text_Turbo"), "Turbo");
  EXPECT_TRUE(t.Interactable("Button_Turbo"));
  EXPECT_EQ(t.El("Button_Turbo")->Get<Image>()->color, orange);
  EXPECT_FALSE(rider->Child(0)->active_self());
  EXPECT_FLOAT_EQ(rider->Get<Animator>()->speed, 2);
  EXPECT_FALSE(t.El("music")->Get<AudioSource>()->mute);
  // The next purchase is a fresh one.
  t.Open();
  EXPECT_TRUE(t.Interactable("Button_Turbo_Add"));
}

TEST(TurboCountdown, MusicOffKeepsEveryMusicSilent) {
  TurboGame t(Others("GuideTurbo2:1|SettingsMusic:0"));
  t.turbo().ApplyTurboTime(5);
  t.Run(7);
  EXPECT_EQ(t.El("Button_Turbo")->Get<AudioSource>()->plays, 0);
  EXPECT_TRUE(t.El("music")->Get<AudioSource>()->mute);
  EXPECT_EQ(t.app().turbo_factor, 1) << "it ran and ended";
}

// The guided first purchase: exactly one step, only confirm after it, and no
// way out of the panel until it is bought.
TEST(TurboTutorial, LeadsToOneStepAndConfirm) {
  TurboGame t(Others("ScrewsSave:30"));
  // The tutorial's layer with the turbo dialogue open on it.
  Element* canvas = t.engine().FindAmongAll("Canvas_DIALOGUE");
  Element* dialogue = t.engine().FindAmongAll("Panel_Dialogue_Turbo");
  ASSERT_TRUE(canvas && dialogue);
  canvas->SetActive(true);
  dialogue->SetActive(true);
  t.Open();
  EXPECT_FALSE(dialogue->active_self());
  EXPECT_FALSE(canvas->active_self()) << "the dialogue goes with its layer";
  EXPECT_TRUE(t.HandShown("Image_Turbo_Add_PointerHand"));
  EXPECT_FALSE(t.HandShown("Image_Turbo_Confirm_PointerHand"));
  EXPECT_FALSE(t.Interactable("Button_Turbo_Cerrar"));
  EXPECT_TRUE(t.Interactable("Button_Turbo_Add"));
  ASSERT_TRUE(t.Press("Button_Turbo_Add"));
  EXPECT_EQ(t.TextOf("Text_Time_Turbo"), "2:30");
  EXPECT_FALSE(t.HandShown("Image_Turbo_Add_PointerHand"));
  EXPECT_TRUE(t.HandShown("Image_Turbo_Confirm_PointerHand"));
  EXPECT_FALSE(t.Interactable("Button_Turbo_Add")) << "one step only, with 30 screws";
  EXPECT_FALSE(t.Interactable("Button_Turbo_Remove"));
  EXPECT_FALSE(t.Press("Button_Turbo_Cerrar"));
  ASSERT_TRUE(t.Press("Button_Turbo_Confirm"));
  EXPECT_EQ(t.app().Guide("Turbo2"), 1);
  EXPECT_EQ(t.app().screws_save, 27);
  EXPECT_FALSE(t.HandShown("Image_Turbo_Confirm_PointerHand"));
  EXPECT_TRUE(t.Interactable("Button_Turbo_Cerrar"));
  t.Run(1);
  EXPECT_EQ(t.app().turbo_factor, 2);
  EXPECT_FALSE(canvas->active_self()) << "the turbo dialogue is done, so its layer stays away";
  t.app().SetPlayerPrefData();
  EXPECT_NE(t.g.Saved("others").find("|GuideTurbo2:1|"), std::string::npos);
}

TEST(TurboTutorial, WithoutScrewsForAStepThePanelCanBeLeft) {
  TurboGame t(Others("ScrewsSave:2"));
  Element* canvas = t.engine().FindAmongAll("Canvas_DIALOGUE");
  ASSERT_TRUE(canvas);
  canvas->SetActive(true);
  t.Open();
  EXPECT_FALSE(canvas->active_self()) << "the dialogue layer makes room";
  EXPECT_FALSE(t.Interactable("Button_Turbo_Add"));
  EXPECT_FALSE(t.HandShown("Image_Turbo_Add_PointerHand"));
  ASSERT_TRUE(t.Press("Button_Turbo_Cerrar"));
  EXPECT_TRUE(canvas->active_self()) << "and comes back on close";
  EXPECT_EQ(t.app().screws_save, 2);
  EXPECT_EQ(t.app().Guide("Turbo2"), 0);
}

// Pickups: 30 s each; one taken during a turbo lengthens it without a second
// countdown; the video offer the insect prepared is shown.
TEST(TurboPickup, AddsThirtySecondsAndLengthensARunningTurbo) {
  TurboGame t(Others("GuideTurbo2:1"));
  auto offer = std::make_unique<Element>("Panel_Video");
  offer->is_ui = true;
  offer->SetActive(false);
  Element* video = t.engine().Adopt(std::move(offer), t.El("Canvas"));
  auto take = [&](Vec3 at) {
    Element* up = t.engine().Instantiate("Icons/Turbo2Up");
    EXPECT_TRUE(up);
    up->SetPosition(at);
    t.engine().StepFrames(1);
    t.Tap(at);
    t.engine().StepFrames(1);
    EXPECT_EQ(t.Count("Turbo2Up(Clone)"), 0u) << "taken";
  };
  take({0.5f, 0.2f, 0});
  EXPECT_TRUE(video->active_self());
  // The player closes the offer, which covers the board.
  for (Element* p : t.engine().FindAllNamed("Panel_Video")) p->SetActive(false);
  t.Run(10.5);
  EXPECT_EQ(t.app().turbo_factor, 2);
  EXPECT_NEAR(Turbo::Wide().time_amount, 20, 1);
  float before = Turbo::Wide().time_amount;
  take({-0.5f, 0.2f, 0});
  EXPECT_NEAR(Turbo::Wide().time_amount, before + 30, 0.01);
  t.Run(10);
  EXPECT_NEAR(Turbo::Wide().time_amount, before + 20, 1) << "one second per second";
  t.Run(before + 22);
  EXPECT_EQ(t.app().turbo_factor, 1);
}

TEST(TurboPickup, HintsAtItsEndAndGoesUntakenOrUnderTheButtons) {
  TurboGame t(Others("GuideTurbo2:1"));
  Element* up = t.engine().Instantiate("Icons/Turbo2Up");
  up->SetPosition({0.5f, 0.2f, 0});
  t.Run(4.5);
  EXPECT_FALSE(up->Child(0)->active_self());
  t.Run(1);
  EXPECT_TRUE(up->Child(0)->active_self()) << "the last five seconds";
  t.Run(5);
  EXPECT_EQ(t.Count("Turbo2Up(Clone)"), 0u);
  EXPECT_EQ(t.app().turbo_factor, 1);
  // A tap on a control over a pickup is the control's.
  Element* under = t.engine().Instantiate("Icons/Turbo2Up");
  Vec2 shop = t.El("Button_Shop")->Position().xy();
  Vec3 at = t.engine().ScreenToWorld(shop);
  under->SetPosition(at);
  t.engine().StepFrames(1);
  t.Tap(at);
  EXPECT_EQ(t.Count("Turbo2Up(Clone)"), 1u);
  EXPECT_EQ(Turbo::Wide().time_amount, 0);
}

// A turbo running when the game was left goes on at the next start, also
// through a restart, with the riders already on the track flaming.
TEST(TurboStartUp, SavedTurboGoesOnAndARestartKeepsItGoing) {
  std::map<std::string, std::string> saved;
  {
    TurboGame t(Others("GuideTurbo2:1"));
    t.DragSlot(1, StartLineDrop());
    t.turbo().ApplyTurboTime(90);
    t.Run(5.5);
    t.app().SetPlayerPrefData();
    for (const char* k : {"moto", "slot", "money", "others", "services"}) saved[k] = t.g.Saved(k);
  }
  EXPECT_NE(saved["others"].find("|TurboTime:85|"), std::string::npos) << saved["others"];
  Board b(saved);
  EXPECT_TRUE(b.engine().FindAmongAll("music")->Get<AudioSource>()->mute);
  b.Run(0.5);
  EXPECT_EQ(b.app().turbo_factor, 2);
  EXPECT_EQ(b.g.TextOf("Text_Turbo"), "1:25");
  Element* rider = Board::RecordOn(1)->moto_running.Get();
  ASSERT_TRUE(rider);
  EXPECT_TRUE(rider->Child(0)->active_self());
  b.Run(10);
  EXPECT_NEAR(b.app().turbo_time, 75, 1);

  b.app().RestartGame(true);
  bool back = false;
  for (int i = 0; i < 600 && !back; ++i) {
    b.Run(1.0 / 60);
    back = b.engine().scene()->name() == "GameScene" && FindManagementApp() && Turbo::Find();
  }
  ASSERT_TRUE(back);
  b.Run(2);
  EXPECT_EQ(b.app().turbo_factor, 2);
  EXPECT_NEAR(Turbo::Wide().time_amount, 73, 2) << "the time left, not the time left plus the old scene's";
  b.Run(10);
  EXPECT_NEAR(Turbo::Wide().time_amount, 63, 2) << "one countdown";
}

TEST(TurboStartUp, NoTimeLeftMeansNoTurbo) {
  // A save that says doubled with no time left (a damaged one) starts at normal speed.
  TurboGame t(Others("GuideTurbo2:1|TurboFactor:2|TurboTime:0"));
  t.Run(1);
  EXPECT_EQ(t.app().turbo_factor, 1);
  EXPECT_EQ(t.TextOf("Text_Turbo"), "Turbo");
  EXPECT_TRUE(t.Interactable("Button_Turbo"));
}

}  // namespace
}  // namespace motos

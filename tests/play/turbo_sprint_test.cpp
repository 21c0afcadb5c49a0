// The sprint in the real scene: every run starts with one, a tap sprints a
// rider again once the last sprint is over, taps in the weather or on the
// controls are ignored, and the tutorial's hand rides along until the first
// sprint tap.
#include <gtest/gtest.h>

#include <string>

#include "board/movement.h"
#include "board/sprint.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using test::BoardSave;

Vec3 StartLineDrop() {
  Element* sl = E().Find("start_line");
  Vec2 off = sl->Get<BoxCollider>()->offset;
  return sl->Position() + Vec3{off.x, off.y, 0};
}

struct Race : Board {
  explicit Race(const std::string& others = test::kBoardGuide) : Board(BoardSave({"Moto3"}, 3, others)) {}
  // Drops the moto of slot 1 on the start line; its riding copy.
  Element* Send() {
    DragSlot(1, StartLineDrop());
    ManagementMoto* mm = RecordOn(1);
    return mm ? mm->moto_running.Get() : nullptr;
  }
  void TapRider(Element* rider) { Tap(rider->Position()); }
  size_t Hands() { return Count("PointerHand(Clone)"); }
};

TEST(Sprint, EveryRunStartsWithOneAndATapAfterItSprintsAgain) {
  Race r;
  Element* rider = r.Send();
  ASSERT_TRUE(rider);
  Movement* mv = rider->Get<Movement>();
  Sprint* sprint = rider->Get<Sprint>();
  ASSERT_TRUE(sprint) << "a riding copy can sprint";
  const float base = r.RecordOn(1)->element()->Get<Movement>()->speed;
  r.engine().StepFrames(1);
  EXPECT_FLOAT_EQ(mv->speed, base * 1.5f) << "the run starts with a sprint";
  EXPECT_FLOAT_EQ(sprint->speed, base);
  EXPECT_FLOAT_EQ(rider->Get<Animator>()->speed, 3);
  // A tap during it does nothing.
  r.Run(1);
  r.TapRider(rider);
  EXPECT_EQ(r.app().sprints_done, 0);
  EXPECT_FLOAT_EQ(mv->speed, base * 1.5f);
  r.Run(2.2);
  EXPECT_FLOAT_EQ(mv->speed, base) << "3 s, then the normal speed";
  EXPECT_EQ(sprint->speed, 0);
  EXPECT_FLOAT_EQ(rider->Get<Animator>()->speed, 2);
  // After it, a tap sprints again and counts.
  r.TapRider(rider);
  EXPECT_EQ(r.app().sprints_done, 1);
  EXPECT_FLOAT_EQ(mv->speed, base * 1.5f);
  r.Run(3.1);
  EXPECT_FLOAT_EQ(mv->speed, base);
  r.app().SetPlayerPrefData();
  EXPECT_NE(r.g.Saved("others").find("|SprintsDone:1|"), std::string::npos);
}

TEST(Sprint, DuringATurboItIsThreeTimesTheNormalSpeed) {
  Race r;
  Element* rider = r.Send();
  r.Run(3.5);
  r.app().turbo_factor = 2;
  Movement* mv = rider->Get<Movement>();
  const float base = mv->speed;
  r.TapRider(rider);
  EXPECT_FLOAT_EQ(rider->Get<Animator>()->speed, 5);
  // One frame's way that does not end on a waypoint.
  float way = 0;
  for (int i = 0; i < 20 && way == 0; ++i) {
    Vec3 from = rider->Position();
    r.engine().StepFrames(1);
    if (rider->Position() != mv->targetPosition) way = Distance(from, rider->Position());
  }
  EXPECT_NEAR(way, base * 3 / 60.f, 1e-4f);
  r.Run(3.1);
  EXPECT_FLOAT_EQ(rider->Get<Animator>()->speed, 4);
}

TEST(Sprint, TapsInTheWeatherOrOnTheControlsAreIgnored) {
  enum Where { kWeather, kControl };
  for (Where where : {kWeather, kControl}) {
    SCOPED_TRACE(where == kWeather ? "weather" : "control");
    Race r;
    Element* rider = r.Send();
    r.Run(3.5);
    const float base = rider->Get<Movement>()->speed;
    Element* cover = nullptr;
    if (where == kWeather) {
      rider->Get<ManagementMoto>()->meteorology_effect = true;
    } else {
      // A control over the rider, where it will be at the tap.
      auto e = std::make_unique<Element>("Cover");
      e->is_ui = true;
      e->size = {400, 400};
      e->Add<Image>();
      cover = r.engine().Adopt(std::move(e), r.engine().Find("Canvas"));
      cover->SetPosition({r.Screen(rider->Position()).x, r.Screen(rider->Position()).y, 0});
    }
    r.TapRider(rider);
    EXPECT_EQ(r.app().sprints_done, 0);
    EXPECT_FLOAT_EQ(rider->Get<Movement>()->speed, base);
    // Out of it, the same tap sprints.
    if (cover) E().Destroy(cover);
    rider->Get<ManagementMoto>()->meteorology_effect = false;
    r.engine().StepFrames(1);
    r.TapRider(rider);
    EXPECT_EQ(r.app().sprints_done, 1);
  }
}

// Before the first sprint tap the rider carries one hand asking for it; the
// tap takes it away with the sprint dialogue, and no new hand follows.
TEST(SprintTutorial, HandRidesAlongUntilTheFirstTap) {
  Race r("GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideGarbage:1");
  auto layer = std::make_unique<Element>("Canvas_DIALOGUE");
  layer->is_ui = true;
  Element* canvas = r.engine().Adopt(std::move(layer), r.engine().Find("Canvas"));
  auto d = std::make_unique<Element>("Panel_Dialogue_Sprint");
  d->is_ui = true;
  Element* dialogue = r.engine().Adopt(std::move(d), canvas);
  Element* rider = r.Send();
  ASSERT_TRUE(rider);
  EXPECT_TRUE(dialogue->ActiveInHierarchy());
  Movement* mv = rider->Get<Movement>();
  r.Run(3.5);
  ASSERT_TRUE(mv->pointer_hand);
  EXPECT_EQ(r.Hands(), 1u) << "one hand, also after the first sprint";
  r.Run(1);
  EXPECT_LT(Distance(mv->pointer_hand->Position(), rider->Position()), 1e-4f) << "it rides along";
  r.TapRider(rider);
  EXPECT_EQ(r.app().Guide("Sprint2"), 1);
  EXPECT_FALSE(dialogue->active_self());
  EXPECT_FALSE(canvas->active_self());
  r.Run(0.1);
  EXPECT_EQ(r.Hands(), 0u);
  r.Run(3.5);
  EXPECT_EQ(r.Hands(), 0u) << "no new hand once the step is done";
}

TEST(SprintTutorial, AHandGoesWithItsRiderOffTheTrack) {
  Race r("GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideSprint:1|GuideGarbage:1");
  Element* rider = r.Send();
  r.Run(3.5);
  ASSERT_TRUE(rider->Get<Movement>()->pointer_hand);
  // Taken off the track: the board moto is dragged again and let go.
  r.DragSlot(1, Board::Centre(1));
  r.Run(0.1);
  EXPECT_FALSE(Board::RecordOn(1)->running);
  EXPECT_EQ(r.Hands(), 0u);
}

}  // namespace
}  // namespace motos

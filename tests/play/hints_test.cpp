// Pointer hints on the real scene: the hint cycle's hands, what pushes them
// back, and which hands it leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "board/movement.h"
#include "ui/panel_controls.h"
#include "board/start_line.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {

using test::Board;
using test::BoardSave;

constexpr const char* kEarly = "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideSprint:1|GuideGarbage:1";
constexpr const char* kLater =
    "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideSprint:1|GuideGarbage:1|GuideInsects:1|GuideInsects2:1";

// Steps the game and notes when a new created hand sets off from `from`, and where it ends.
struct HandWatch {
  Board& b;
  std::set<uint64_t> seen;
  std::vector<double> starts;  // game seconds

  void Run(double seconds, Vec3 from) {
    double until = b.engine().clock().realtime + seconds;
    while (b.engine().clock().realtime < until) {
      b.engine().StepFrames(1);
      for (Element* h : b.engine().FindAllNamed("PointerHand(Clone)")) {
        if (!seen.insert(h->id()).second) continue;
        Vec3 p = h->Position();
        if (std::fabs(p.x - from.x) < 0.05f && std::fabs(p.y - from.y) < 0.05f) starts.push_back(b.engine().clock().time);
      }
    }
  }
};

std::vector<int> Whole(const std::vector<double>& times) {
  std::vector<int> out;
  for (double t : times) out.push_back(static_cast<int>(std::floor(t)));
  return out;
}

TEST(HintCycle, TwoEqualMotosGetASlidingHandBetweenTheirSlots) {
  struct Case {
    const char* flags;
    double seconds;
    std::vector<int> at;  // whole game seconds of each hint
  } cases[] = {
      {kEarly, 10, {5, 7, 9}},      // every 2 s in the early tutorial
      {kLater, 27, {5, 15, 25}},    // every next_pointer_secs later on
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Board b(BoardSave({"Moto3", "Moto3"}, 3, c.flags));
    HandWatch w{b};
    w.Run(c.seconds, Board::Centre(1));
    EXPECT_EQ(Whole(w.starts), c.at);
  }
  // The hand slides from the first moto's slot to the second's, and is gone there.
  Board b(BoardSave({"Moto3", "Moto3"}, 3, kEarly));
  b.Run(5.1);
  auto hands = b.engine().FindAllNamed("PointerHand(Clone)");
  ASSERT_EQ(hands.size(), 1u);
  ElementRef hand = hands[0];
  b.Run(0.25);
  ASSERT_TRUE(hand);
  EXPECT_GT(hand->Position().x, Board::Centre(1).x);
  EXPECT_FLOAT_EQ(hand->Position().y, Board::Centre(1).y);
  b.Run(0.5);
  EXPECT_FALSE(hand) << "removed on arrival";
}

TEST(HintCycle, ADropOrASprintPushesTheNextHintBack) {
  struct Case {
    const char* flags;
    std::vector<int> at;
  } cases[] = {
      // A hint at 5, a drop at 6: the next waits until 8 instead of 7.
      {kEarly, {5, 8}},
      // A hint at 5, a drop at 6: the next waits until 16 instead of 15.
      {kLater, {5, 16}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Board b(BoardSave({"Moto3", "", "Moto3"}, 3, c.flags));
    HandWatch w{b};
    w.Run(6.2, Board::Centre(1));
    // The second moto moves to the free slot: a drop on the board.
    b.DragSlot(3, Board::Centre(2));
    ASSERT_EQ(b.Models(3), (std::vector<std::string>{"Moto3", "Moto3", ""}));
    w.Run(c.at.back() - 6 + 0.5, Board::Centre(1));
    EXPECT_EQ(Whole(w.starts), c.at);
  }
  // A sprint tap pushes it back the same way.
  Board b(BoardSave({"Moto3", "Moto3"}, 3, kEarly));
  ASSERT_TRUE(Movement::StartRiding(Board::MotoOn(1), false, 2));
  b.Run(4.5);  // its first burst is over
  Element* rider = nullptr;
  b.engine().scene()->Walk([&](Element* e) {
    if (e->Get<Movement>() && e->Get<Movement>()->enabled()) rider = e;
  });
  ASSERT_TRUE(rider);
  b.app().next_pointer = 0;
  b.Tap(rider->Position());
  EXPECT_EQ(b.app().next_pointer, static_cast<int>(std::floor(b.engine().clock().time)) + 2);
}

TEST(HintCycle, EarlyPhaseWithoutPairOrRideShowsTheLastBoughtHandWithoutRestartingIt) {
  // One moto, a free line, the run step not reached, three models unlocked;
  // the steps whose hands the main loop shows are behind the player.
  const std::string flags =
      "GuideWelcome:1|GuideMerge:1|GuideStore:1|GuideStore2:1|GuideLastBuyed:1|GuideLastBuyed2:1|GuideTurbo:1|"
      "GuideTurbo2:1|UnlockMotos:3";
  for (bool showing_before : {false, true}) {
    SCOPED_TRACE(showing_before);
    Board b(BoardSave({"Moto3"}, 3, flags));
    ASSERT_EQ(b.app().unlock_motos, 3);
    // A scene without the run dialogue: its step stays undone (the first frame opened it).
    Element* run = b.engine().FindAmongAll("Panel_Dialogue_Run");
    run->name = "Panel_Dialogue_Elsewhere";
    run->parent()->SetActive(false);
    b.app().guide["GuideRun"] = 0;
    Element* hand = b.engine().FindAmongAll("UIPointerHand_LastBuyed");
    ASSERT_TRUE(hand);
    b.Run(4);
    if (showing_before) ShowScreenHand(hand, true);
    b.Run(1.2);
    EXPECT_TRUE(ScreenHandShowing(hand));
    EXPECT_EQ(b.Count("PointerHand(Clone)"), 0u) << "no pair, no ride hint";
    EXPECT_EQ(b.app().Guide("Run"), 0);
    b.Run(2.5);
    // A blink started at 5 ends at 7; a hand that was showing is left as it is.
    EXPECT_EQ(ScreenHandShowing(hand), showing_before) << "at 7.7";
  }
}

TEST(HintCycle, NoHintWhileTheMenuStepIsDoneBeforeTheInsects) {
  Board b(BoardSave({"Moto3", "Moto3"}, 3, std::string(kEarly) + "|GuideMenu:1"));
  HandWatch w{b};
  w.Run(30, Board::Centre(1));
  EXPECT_TRUE(w.starts.empty());
  // DelayPointer still uses the later period once the menu step is done.
  b.app().DelayPointer();
  EXPECT_EQ(b.app().next_pointer, static_cast<int>(std::floor(b.engine().clock().time)) + 10);
}

TEST(HintCycle, LaterPhaseWithoutPairOrRideHintsShopTurboAndTheRider) {
  Board b(BoardSave({"Moto3", "Moto2"}, 3, kLater));
  // Every line busy: one rider, one line.
  Movement::StartRiding(Board::MotoOn(1), false, 2);
  Board::RecordOn(1)->running = true;
  Element* line = b.engine().Find("start_line");
  auto* start_line = line->Get<StartLine>();
  start_line->running_motos = start_line->total_arrows;
  Element* copy = nullptr;
  b.engine().scene()->Walk([&](Element* e) {
    if (e->Get<Movement>() && e->Get<Movement>()->enabled()) copy = e;
  });
  ASSERT_TRUE(copy);
  Board::RecordOn(1)->moto_running = copy;
  b.Run(5.2);
  EXPECT_TRUE(ScreenHandShowing(b.engine().FindAmongAll("UIPointerHand_Shop")));
  EXPECT_TRUE(ScreenHandShowing(b.engine().FindAmongAll("UIPointerHand_Turbo")));
  Element* hand = copy->Get<Movement>()->pointer_hand.Get();
  ASSERT_TRUE(hand) << "the rider carries a hand";
  b.Run(0.5);
  EXPECT_EQ(hand->Position(), copy->Position()) << "and the hand goes with it";
}

TEST(TouchOnControls, AFingerLiftedOverAControlAboveTheBoardLeavesTheBoxBeneath) {
  Board b(BoardSave({}, 3, kEarly));
  b.inv().Allocate("Moto1", "Box1", "", 0, false, false);
  b.Run(1.5);
  ASSERT_EQ(b.Models(1), (std::vector<std::string>{"box:Moto1"}));
  // A control laid over the slot, as a panel's button would be.
  auto cover = std::make_unique<Element>("Button_Over_Slot");
  cover->is_ui = true;
  cover->size = {120, 120};
  cover->Add<Image>();
  cover->Add<Button>();
  Element* c = b.engine().Adopt(std::move(cover), b.engine().Find("Canvas"));
  Vec2 at = b.Screen(Board::Centre(1));
  c->SetPosition({at.x, at.y, 0});
  b.Tap(Board::Centre(1));
  EXPECT_EQ(b.Models(1), (std::vector<std::string>{"box:Moto1"})) << "the box stays shut";
  E().Destroy(c);
  b.Run(0.1);
  b.Tap(Board::Centre(1));
  EXPECT_EQ(b.Models(1), (std::vector<std::string>{"Moto1"}));
}

}  // namespace
}  // namespace motos

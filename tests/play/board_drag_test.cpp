// Dragging board motos with the finger: where a moto is let go decides between
// merging, exchanging, moving, selling, riding and going back.
#include <gtest/gtest.h>

#include "board/drag_drop.h"
#include "board/garbage.h"
#include "board/movement.h"
#include "board/start_line.h"
#include "core/game_store.h"
#include "platform/scene_file.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using Models = std::vector<std::string>;

// Takes the middle of the collider's box, not the element's position, because a collider may sit
// off its element's origin and the drop has to land inside the box.
Vec3 ColliderCentre(Element* e) {
  Rect r = e->Get<BoxCollider>()->WorldRect();
  return {r.cx, r.cy, 0};
}

StartLine& Line(Board& b) { return *b.engine().FindAmongAll("start_line")->Get<StartLine>(); }

TEST(Release, EachPlaceOfLettingGoDoesWhatItShould) {
  // Tells how the drop point is found: kSlot uses `slot`, kPoint uses `point`, and the other two
  // look up their element in the running scene, which does not exist yet when the table is built.
  enum Where { kSlot, kPoint, kGarbage, kEndLine };
  struct Case {
    const char* name;
    Models before;
    int from;
    Where where;
    int slot;
    Vec3 point;
    // Lists slots 1 to 3. The board has six open slots, and the check below expects the other
    // three to stay empty.
    Models after;
    // Rows that leave this out get the finished guide. The end line row replaces it with one whose
    // run step is still open.
    std::string others = test::kBoardGuide;
  } cases[] = {
      {"merge", {"Moto1", "Moto1", "Moto2"}, 1, kSlot, 2, {}, {"", "Moto2", "Moto2"}},
      {"exchange", {"Moto1", "Moto3", "Moto2"}, 3, kSlot, 1, {}, {"Moto2", "Moto3", "Moto1"}},
      {"free slot", {"Moto1", "", "Moto2"}, 1, kSlot, 2, {}, {"", "Moto1", "Moto2"}},
      {"own slot", {"Moto1", "", "Moto2"}, 1, kSlot, 1, {}, {"Moto1", "", "Moto2"}},
      {"unopened box", {"Moto1", "box:Moto1", ""}, 1, kSlot, 2, {}, {"Moto1", "box:Moto1", ""}},
      {"last model pair", {"Moto42", "Moto42", ""}, 1, kSlot, 2, {}, {"Moto42", "Moto42", ""}},
      {"two slots touched", {"", "", "Moto3"}, 3, kPoint, 0, {-0.45f, 1.5f, 0}, {"Moto3", "", ""}},
      {"between slots", {"Moto1", "", ""}, 1, kPoint, 0, {1.65f, 0.15f, 0}, {"Moto1", "", ""}},
      {"trash", {"Moto1", "Moto2", ""}, 1, kGarbage, 0, {}, {"", "Moto2", ""}},
      {"end line", {"Moto1", "", ""}, 1, kEndLine, 0, {}, {"Moto1", "", ""},
       "GuideWelcome:1|GuideRun:0|GuideMerge:1|GuideGarbage:1"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board b(c.before, 6, c.others);
    Inventory::Wide().block_removing = true;  // keeps a sale's money in view
    b.app().earning_factor = 2;        // a sale is worth one plain lap all the same
    ManagementMoto* dragged = Board::RecordOn(c.from);
    ASSERT_TRUE(dragged);
    // Revenue, letter and ids are copied before the drag, since a sale or a merge removes the moto
    // they are read from.
    float revenue = dragged->revenue_amount;
    std::string letter = dragged->revenue_letter;
    uint64_t dragged_id = dragged->element()->id();
    // Stays 0 for a free slot, a slot holding a box, or a drop that is not on a slot.
    uint64_t target_id = c.where == kSlot && Board::MotoOn(c.slot) ? Board::MotoOn(c.slot)->id() : 0;
    Vec3 to = c.point;
    if (c.where == kSlot) to = Board::Centre(c.slot);
    if (c.where == kGarbage) to = b.engine().Find("garbage")->Position();
    if (c.where == kEndLine) to = ColliderCentre(b.engine().Find("end_line"));
    b.DragSlot(c.from, to);
    // Gives merges, returns and the trash lid time to finish. Models also checks that what stands
    // on the slots agrees with the records.
    b.Run(1);
    EXPECT_EQ(b.Models(6), (Models{c.after[0], c.after[1], c.after[2], "", "", ""}));
    if (c.where == kGarbage) {
      // One entry with the moto's own letter and revenue: the factor of 2 set above must not
      // double the sale.
      EXPECT_EQ(b.inv().money_letters, (MoneyIncrements{{letter, revenue}}));
      EXPECT_FALSE(b.engine().Find("garbage")->Get<Garbage>()->is_opened) << "the lid closes";
    } else {
      EXPECT_TRUE(b.inv().money_letters.empty());
    }
    // Both motos are Moto42, so the model names look the same whether they changed places or
    // nothing happened. The ids show that they were exchanged and not merged.
    if (std::string(c.name) == "last model pair") {
      EXPECT_EQ(Board::MotoOn(2)->id(), dragged_id);
      EXPECT_EQ(Board::MotoOn(1)->id(), target_id);
    }
    size_t registered = 0;
    // A resting box is not registered as a moto. In the "unopened box" row, {"Moto1", "box:Moto1",
    // ""} gives 1.
    for (auto& m : c.after) registered += !m.empty() && m.rfind("box:", 0) != 0;
    EXPECT_EQ(Inventory::Wide().motos.size(), registered);
  }
}

TEST(Release, EndLineDropShowsTheWayToTheStartLine) {
  // The hand comes from an asset that may be absent, and without it there is nothing to check, so
  // the test is skipped and not failed.
  if (!FindTemplate("Icons/PointerHand", nullptr)) GTEST_SKIP() << "no pointer hand in this build";
  Board b(Models{"Moto1"}, 3, "GuideWelcome:1|GuideRun:0|GuideMerge:1");
  b.DragSlot(1, ColliderCentre(b.engine().Find("end_line")));
  auto hands = b.engine().FindAllNamed("PointerHand(Clone)");
  ASSERT_EQ(hands.size(), 1u);
  // Checked right after the drop, while the hand is still at the slot of the moto that was let go,
  // where its movement begins.
  EXPECT_LT(Distance(hands[0]->Position(), Board::Centre(1)), 0.1f);
}

TEST(Release, FingerLiftedOverAScreenControlSendsTheMotoBack) {
  Board b(Models{"Moto1"}, 15);
  // The quick-buy button moved up under slot 14, and the finger lifted just
  // inside its top, close enough to touch the slot.
  Element* quick = b.engine().FindAmongAll("Button_LastBuyed");
  // The button is placed in screen coordinates and the slots in world ones, so the point 0.85
  // below the slot is converted first.
  Vec2 under = b.Screen(Board::Centre(14) - Vec3{0, 0.85f, 0});
  quick->SetPosition({under.x, under.y, 0});
  Rect button = quick->ScreenRect();
  // Three pixels below the button's top edge, turned back into a world point for the drag.
  Vec3 over = b.engine().ScreenToWorld({button.cx, button.cy + button.hh - 3});
  // These two asserts guard the set-up: the finger must be over a control and the moto also near
  // enough to touch slot 14. Without the second, the moto could go back just because it missed the
  // slot.
  ASSERT_TRUE(b.engine().PickUi(b.Screen(over)));
  ASSERT_LT(Board::Centre(14).y - over.y, 0.2f + 0.3f) << "the moto would touch slot 14";
  b.DragSlot(1, over);
  EXPECT_EQ(b.Models(15)[0], "Moto1");
  EXPECT_EQ(b.SavedModel(14), "");
}

TEST(Press, MarksTheSlotsOfMergePartnersButNotBoxesAndReleaseClearsThem) {
  // Slot 3 holds the one partner for slot 1. Slot 2 has another model, and slot 4 has the right
  // model but still in its box.
  Board b(Models{"Moto1", "Moto2", "Moto1", "box:Moto1"}, 6);
  b.engine().PushInput({InputEvent::FingerDown, 0, b.Screen(Board::Centre(1))});
  b.engine().StepFrames(1);
  auto marks = b.engine().FindAllNamed("resaltar_slot(Clone)");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->Position(), Board::Centre(3));
  EXPECT_EQ(marks[0]->tag, "StickOut");
  b.engine().PushInput({InputEvent::FingerUp, 0, b.Screen(Board::Centre(1))});
  b.engine().StepFrames(1);
  EXPECT_EQ(b.Count("resaltar_slot(Clone)"), 0u);
}

TEST(Merge, FirstMergeUnlocksTheModelSavesAndCountsWhileRecordsChangeAtOnce) {
  Board b(Models{"Moto1", "Moto1", ""}, 3);
  ManagementApp& app = b.app();
  // The unlock can be seen only if Moto2 starts out locked.
  ASSERT_EQ(app.moto_status["Moto2Status"], 0);
  b.DragSlot(1, Board::Centre(2));
  // Mid-animation the records already hold the result, the new moto still hidden.
  EXPECT_EQ(b.SavedModel(1), "");
  // The drag takes six frames and ends with the release, so these checks fall before the merge
  // animation is over. A save or restart at this point already finds the merged board.
  EXPECT_EQ(b.SavedModel(2), "Moto2");
  Element* merged = Board::MotoOn(2);
  ASSERT_TRUE(merged);
  EXPECT_FALSE(merged->active_self());
  EXPECT_EQ(app.guide["GuideMerge"], 1);
  b.Run(1);
  EXPECT_TRUE(merged->active_self());
  EXPECT_NE(app.moto_status["Moto2Status"], 0) << "the merge unlocked Moto2";
  EXPECT_EQ(app.money_box, "Moto2");
  EXPECT_EQ(app.merges_done, 1);
  EXPECT_EQ(app.mission_merge, 1);
  // Read from the store, not from the app's memory, so it passes only if the unlock was really
  // written out.
  EXPECT_NE(GameStore().GetString("moto").find("Moto2Status:" + std::to_string(app.moto_status["Moto2Status"])),
            std::string::npos)
      << "a first unlock saves at once";
  // Count includes hidden elements, so both merged motos must be gone from the scene and not just
  // out of sight.
  EXPECT_EQ(b.Count("Moto1(Clone)"), 0u);
}

Vec3 StartLinePoint(Board& b) { return ColliderCentre(b.engine().Find("start_line")); }

TEST(Riding, StartLineDropRidesACopyAndDraggingTheBoardMotoTakesItOffEvenOverTheTrash) {
  Board b(Models{"Moto1", "Moto2", ""}, 3);
  ManagementApp& app = b.app();
  app.turbo_factor = 2;
  b.DragSlot(1, StartLinePoint(b));
  ManagementMoto* mm = Board::RecordOn(1);
  // The record of the board moto carries the riding state, and its `moto_running` leads to the
  // copy on the track.
  ASSERT_TRUE(mm && mm->running);
  Element* copy = mm->moto_running.Get();
  ASSERT_TRUE(copy);
  // The copy moves by itself and can't be dragged. The player takes it off by dragging the board
  // moto.
  EXPECT_TRUE(copy->Get<Movement>()->enabled());
  EXPECT_FALSE(copy->Get<DragDrop>()->enabled());
  EXPECT_FLOAT_EQ(copy->Get<Animator>()->speed, 5) << "turbo";
  EXPECT_TRUE(copy->FindChild("flame")->active_self());
  EXPECT_EQ(b.Models(3), (Models{"Moto1", "Moto2", ""})) << "the board moto stays on its slot";
  EXPECT_EQ(app.slot_moto_running["Slot1MotoRunning"], 1);
  EXPECT_EQ(Line(b).running_motos, 1);
  // Checked with `turbo_factor` at 2, so an income that followed the turbo would not read 3.
  EXPECT_EQ(b.g.TextOf("display_money_persec"), "3 / sec") << "the turbo does not raise the income";
  b.Run(2);
  EXPECT_NE(copy->Position(), Board::Centre(1)) << "the copy rides";

  Inventory::Wide().block_removing = true;
  // The same drop sells a moto that is not riding. For a rider it just ends the ride and leaves
  // the board moto unsold.
  b.DragSlot(1, b.engine().Find("garbage")->Position());
  b.Run(0.2);
  EXPECT_FALSE(mm->running);
  // The copy is cloned from a board moto that is itself a clone, hence the doubled suffix.
  EXPECT_EQ(b.Count("Moto1(Clone)(Clone)"), 0u);
  EXPECT_EQ(b.Models(3), (Models{"Moto1", "Moto2", ""})) << "not sold: back on its slot";
  // The stored flag and progress must be cleared as well, or the next start would put the rider
  // back on the track.
  EXPECT_EQ(app.slot_moto_running["Slot1MotoRunning"], 0);
  EXPECT_EQ(app.slot_moto_percentage["Slot1MotoPercentage"], 0);
  EXPECT_EQ(Line(b).running_motos, 0);
  EXPECT_EQ(b.g.TextOf("display_money_persec"), "0 / sec");
}

TEST(Riding, StartLineDropWithEveryLineBusyGoesBack) {
  Board b(Models{"Moto1", "Moto2", "Moto3", "Moto4"}, 4);
  // Fills the three lines, so the fourth moto finds none free and must stay unmarked on its slot.
  for (int n = 1; n <= 3; ++n) b.DragSlot(n, StartLinePoint(b));
  ASSERT_EQ(Line(b).running_motos, 3);
  b.DragSlot(4, StartLinePoint(b));
  EXPECT_FALSE(Board::RecordOn(4)->running);
  EXPECT_EQ(b.Models(4), (Models{"Moto1", "Moto2", "Moto3", "Moto4"}));
}

TEST(Riding, ASaveWithMoreRidersThanOpenLinesFillsTheLinesAndNoMore) {
  auto save = test::BoardSave({"Moto1", "Moto2", "Moto3", "Moto4"}, 4);
  // Appends the running flag of four slots to the saved text, one more than there are open lines
  // at start.
  for (int n = 1; n <= 4; ++n) save["slot"] += "|" + SlotKey(n, "MotoRunning") + ":1";
  Board b(save);
  ASSERT_EQ(Line(b).total_arrows, ProgramState::min_lines);
  EXPECT_EQ(Line(b).running_motos, ProgramState::min_lines);
  // Counted again from the motos' own records, so none may claim to ride without having a line.
  // Which of the four is left out is not fixed here.
  int riders = 0;
  for (int n = 1; n <= 4; ++n) riders += Board::RecordOn(n)->running ? 1 : 0;
  EXPECT_EQ(riders, ProgramState::min_lines);
}

TEST(Riding, MergingOntoARiderFreesItsLineAndClearsItsRecordFirst) {
  Board b(Models{"Moto1", "Moto1", ""}, 3);
  ManagementApp& app = b.app();
  b.DragSlot(2, StartLinePoint(b));
  // Lets the rider get far enough to have stored progress. The assert on it makes sure that the
  // zero expected later comes from clearing.
  b.Run(1.5);
  ASSERT_TRUE(Board::RecordOn(2)->running);
  ASSERT_NE(app.slot_moto_percentage["Slot2MotoPercentage"], 0);
  b.DragSlot(1, Board::Centre(2));
  // No time has been run since the release, so the line, the records and the income must be
  // cleared at the drop and not when the merge animation ends.
  EXPECT_EQ(Line(b).running_motos, 0);
  EXPECT_EQ(app.slot_moto_running["Slot2MotoRunning"], 0);
  EXPECT_EQ(app.slot_moto_percentage["Slot2MotoPercentage"], 0);
  EXPECT_EQ(b.g.TextOf("display_money_persec"), "0 / sec");
  b.Run(1);
  EXPECT_EQ(b.Models(3), (Models{"", "Moto2", ""}));
  // The merged moto takes over the slot but not the ride.
  EXPECT_FALSE(Board::RecordOn(2)->running);
  EXPECT_EQ(b.Count("Moto1(Clone)(Clone)"), 0u) << "the rider is gone";
}


TEST(Riding, ExchangedRiderTakesItsStoredRecordToItsNewSlotAndComesBackThereAfterARestart) {
  Board b(Models{"Moto1", "Moto2", ""}, 3);
  ManagementApp& app = b.app();
  b.DragSlot(1, StartLinePoint(b));
  b.Run(3);
  ASSERT_NE(app.slot_moto_percentage["Slot1MotoPercentage"], 0);
  // Here the rider is the moto being displaced: Moto2 is dragged onto slot 1, and Moto1 moves to
  // slot 2 while its copy rides on.
  b.DragSlot(2, Board::Centre(1));
  EXPECT_EQ(b.Models(3), (Models{"Moto2", "Moto1", ""}));
  ManagementMoto* rider = Board::RecordOn(2);
  ASSERT_TRUE(rider->running);
  // The copy has a record of its own, and its slot number decides where its place is stored, so it
  // must change along with the board moto's.
  EXPECT_EQ(Inventory::RecordOf(rider->moto_running.Get())->slot_occupied, 2);
  EXPECT_EQ(app.slot_moto_running["Slot2MotoRunning"], 1);
  EXPECT_NE(app.slot_moto_percentage["Slot2MotoPercentage"], 0);
  // If slot 1 kept its flag and position, a restart would set Moto2 riding from them.
  EXPECT_EQ(app.slot_moto_running["Slot1MotoRunning"], 0);
  EXPECT_EQ(app.slot_moto_position_x["Slot1MotoPositionX"], 0);
  b.Run(2);
  // The rider keeps storing its place under its new slot only.
  Vec3 at = rider->moto_running->Position();
  // The tolerance allows for a stored place that lags behind the moving copy.
  EXPECT_LT(Distance(at, {app.slot_moto_position_x["Slot2MotoPositionX"],
                          app.slot_moto_position_y["Slot2MotoPositionY"], 0}),
            3.f);
  EXPECT_EQ(app.slot_moto_position_x["Slot1MotoPositionX"], 0);

  app.SetPlayerPrefData();
  // Taken before the restart, because the new rider goes on storing its own place under the same
  // keys.
  float saved_x = app.slot_moto_position_x["Slot2MotoPositionX"];
  float saved_y = app.slot_moto_position_y["Slot2MotoPositionY"];
  app.RestartGame(false);
  UntilGameScene(b);
  EXPECT_EQ(b.Models(3), (Models{"Moto2", "Moto1", ""}));
  // Looked up again, as `rider` points into the scene that the restart took down.
  ManagementMoto* back = Board::RecordOn(2);
  ASSERT_TRUE(back->running) << "the rider is back under Moto1";
  EXPECT_FALSE(Board::RecordOn(1)->running);
  EXPECT_EQ(Line(b).running_motos, 1);
  Element* copy = back->moto_running.Get();
  ASSERT_TRUE(copy);
  // UntilGameScene runs a few more frames once the scene is back, so the copy may already have
  // ridden a little way on.
  EXPECT_LT(Distance(copy->Position(), {saved_x, saved_y, 0}), 0.5f) << "from where it was";
  EXPECT_EQ(b.g.TextOf("display_money_persec"), "3 / sec");
}

}  // namespace
}  // namespace motos

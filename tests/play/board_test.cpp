// The board in the real scene: placing new motos in boxes, the box queue, the
// periodic box, pending money, the unlock bar, the stuck test and the restart.
#include <gtest/gtest.h>

#include "board/management_box.h"
#include "core/box_queue_text.h"
#include "core/game_store.h"
#include "core/saved_game.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using test::BoardSave;

// Balances are compared as formatted text, so a wrong amount, rounding or letter each fails the
// check.
std::string Money() { return FormatMoney(Program().money_letters); }

// Walks the whole scene on every call and leaves out elements already marked destroyed, so a box
// just opened is not counted. Falling and resting boxes are both listed.
std::vector<Element*> Boxes(Board& b) {
  std::vector<Element*> out;
  b.engine().scene()->Walk([&](Element* e) {
    if (e->Get<ManagementBox>() && !e->destroyed()) out.push_back(e);
  });
  return out;
}

// A box knows its slot from the moment it is placed, so this finds it while it is still falling.
// Gives nullptr when no live box belongs to the slot.
ManagementBox* BoxOn(Board& b, int slot) {
  for (Element* e : Boxes(b))
    if (e->Get<ManagementBox>()->moto_slot == slot) return e->Get<ManagementBox>();
  return nullptr;
}

// Slot 3 is taken by a Moto1, so three boxes placed in turn must get slots 1, 2 and 4, and slot 5
// stays free for the quick buy at the end.
TEST(Boxes, LandOnTheLowestFreeSlotsAndOpenOnATap) {
  Board b(BoardSave({"", "", "Moto1", "", ""}, 5));
  ManagementApp& app = b.app();
  // A purchase pays and raises the price; the others are free.
  ASSERT_TRUE(b.inv().Allocate("Moto1", "Box2", "", 300, false, false));
  EXPECT_EQ(Money(), "19.700 K");
  // The price paid was 300 and the next one is 12% higher: 300 x 1.12 = 336.
  EXPECT_FLOAT_EQ(app.moto_price["Moto1Price"], 336);
  ASSERT_TRUE(b.inv().Allocate("Moto2", "Box5", "", 0, false, false));
  ASSERT_TRUE(b.inv().Allocate("Moto3", "Box1", "", 0, false, false));
  EXPECT_EQ(Money(), "19.700 K");
  struct Want {
    int slot;
    const char* model;
  } want[] = {{1, "Moto1"}, {2, "Moto2"}, {4, "Moto3"}};
  for (auto& w : want) {
    ManagementBox* box = BoxOn(b, w.slot);
    ASSERT_TRUE(box) << w.slot;
    EXPECT_EQ(box->moto_name, w.model);
    EXPECT_FLOAT_EQ(box->element()->Position().y, 6) << "it starts above the board";
    // The slot's record is marked at once, long before the box lands. Without that the next
    // request would find the same slot free.
    EXPECT_EQ(Board::Rec(w.slot)["box"], 1);
  }
  // While it falls it cannot be opened.
  b.Run(0.3);
  ManagementBox* falling = BoxOn(b, 4);
  b.Tap(falling->element()->Position());
  EXPECT_EQ(BoxOn(b, 4), falling);
  // A game saved during the fall would therefore not have this model in its slot text.
  EXPECT_EQ(b.SavedModel(4), "") << "the model is saved on the slot only once the box rests";
  b.Run(1.5);
  for (auto& w : want) {
    ManagementBox* box = BoxOn(b, w.slot);
    EXPECT_EQ(box->element()->Position(), Board::Centre(w.slot));
    EXPECT_EQ(b.SavedModel(w.slot), w.model);
    // A resting box is in between: its model is already saved on the slot, but no moto stands
    // there until the tap.
    EXPECT_EQ(Board::MotoOn(w.slot), nullptr);
  }
  b.Tap(Board::Centre(2));
  EXPECT_EQ(BoxOn(b, 2), nullptr);
  ASSERT_TRUE(Board::RecordOn(2));
  EXPECT_EQ(Board::RecordOn(2)->real_name, "Moto2");
  EXPECT_EQ(Board::Rec(2)["box"], 0);
  // Models() marks an unopened box with "box:", so this one line shows that the tap on slot 2 left
  // the boxes on 1 and 4 alone.
  EXPECT_EQ(b.Models(5), (std::vector<std::string>{"box:Moto1", "Moto2", "Moto1", "box:Moto3", ""}));
  // The quick buy places without a box.
  app.last_buyed = "Moto3";
  // An empty box name puts the moto straight on the board, here on slot 5, the last free one. It
  // costs the raised price: 19.700 K - 336 = 19.364 K.
  ASSERT_TRUE(b.inv().Allocate("Moto1", "", "", 336, false, false));
  EXPECT_EQ(b.Models(5).back(), "Moto1");
  EXPECT_EQ(Money(), "19.364 K");
  // It was set to another model before the call, so this proves that the purchase itself writes
  // it.
  EXPECT_EQ(app.last_buyed, "Moto1");
}

// Looks at 2, 10.6 and 12.8 seconds after the drop. The fall comes out of the first stretch, which
// is why the second look is a little later than ten seconds.
TEST(Boxes, IdleBoxIsHintedTenSecondsAfterLanding) {
  if (!FindTemplate("Icons/PointerHand", nullptr)) GTEST_SKIP() << "no pointer hand in this build";
  Board b(BoardSave({}, 3));
  b.inv().Allocate("Moto1", "Box1", "", 0, false, false);
  b.Run(2);
  EXPECT_EQ(b.Count("PointerHand(Clone)"), 0u);
  b.Run(8.6);
  EXPECT_EQ(b.Count("PointerHand(Clone)"), 1u);
  b.Run(2.2);
  EXPECT_EQ(b.Count("PointerHand(Clone)"), 0u) << "the hint blinks for 2 s";
}

// From 1000 on, the price is divided by 1000 and takes the next letter: 1234.5678 M becomes
// 1.2345678 B, shown with three decimals as 1.235 B. Below that it keeps its letter, and with an
// empty letter the space after the number remains.
TEST(Boxes, MoneyBoxOffersTheLatestModelsPriceInTheNextLetterFromAThousand) {
  struct Case {
    float price;
    const char* letter;
    const char* shown;
  } cases[] = {{2500, "K", "2.5 M"}, {999, "K", "999 K"}, {1000, "K", "1 M"},  // exactly a thousand moves up
               {300, "", "300 "}, {1234.5678f, "M", "1.235 B"}};
  for (auto& c : cases) {
    Board b(BoardSave({}, 3));
    // The offer follows the model named here, so its price and letter are set under that model's
    // keys before the box is placed.
    b.app().money_box = "Moto3";
    b.app().moto_price["Moto3Price"] = c.price;
    b.app().moto_letter["Moto3Letter"] = c.letter;
    ASSERT_TRUE(b.inv().Allocate("MoneyBox", "Box6", "", 0, false, false));
    b.Run(1.5);
    EXPECT_EQ(b.SavedModel(1), "") << "a money box is not a moto";
    b.Tap(Board::Centre(1));
    Element* panel = b.engine().Find("Panel_MoneyBox");
    ASSERT_TRUE(panel) << c.price;
    EXPECT_EQ(panel->FindChild("Text_Revenue_MoneyBox")->Get<Text>()->text, c.shown);
    // Opening a money box puts nothing on the board, so the slot's mark has to be cleared or the
    // slot would stay taken.
    EXPECT_EQ(Board::Rec(1)["box"], 0) << "the slot is free again";
    EXPECT_TRUE(Boxes(b).empty());
  }
}

TEST(Boxes, AnOpenedBoxTakesItsHintHandWithIt) {
  if (!FindTemplate("Icons/PointerHand", nullptr)) GTEST_SKIP() << "no pointer hand in this build";
  for (const char* model : {"MoneyBox", "Moto1"}) {
    SCOPED_TRACE(model);
    Board b(BoardSave({}, 3));
    ASSERT_TRUE(b.inv().Allocate(model, std::string(model) == "MoneyBox" ? "Box6" : "Box1", "", 0, false, false));
    // Left alone, the box hints at itself.
    for (int k = 0; k < 300 && b.Count("PointerHand(Clone)") == 0; ++k) b.Run(0.05);
    // The loop above polls every 0.05 s for at most 15 s, so the hand is caught soon after it
    // appears.
    ASSERT_EQ(b.Count("PointerHand(Clone)"), 1u);
    b.Tap(Board::Centre(1));
    // Far shorter than the two seconds a hint lasts, so the hand cannot be gone merely because its
    // time ran out.
    b.Run(0.2);
    EXPECT_EQ(b.Count("PointerHand(Clone)"), 0u) << "the hand stayed on the slot";
  }
}

TEST(BoxQueue, WaitingRequestsBlockPurchasesAndTakeFreedSlotsWithinOnePass) {
  Board b(BoardSave({"Moto1", "Moto2", "Moto3"}, 3));
  Inventory& inv = b.inv();
  // With the fifth argument true a full board does not refuse the request: the call succeeds and
  // the request waits in box_queue.
  ASSERT_TRUE(inv.Allocate("Moto4", "Box5", "", 0, true, false));
  EXPECT_EQ(inv.box_queue.size(), 1u);
  EXPECT_TRUE(Boxes(b).empty());
  // A free slot appears, yet a purchase may not jump the queue.
  inv.NewSlot(1);
  // Slot 4 is free now, but the waiting Moto4 has the first claim. The refused purchase must also
  // leave the balance untouched.
  EXPECT_FALSE(inv.Allocate("Moto1", "Box2", "", 300, false, false));
  EXPECT_EQ(Money(), "20.000 K");
  b.Run(1.55);
  ASSERT_TRUE(BoxOn(b, 4));
  EXPECT_EQ(BoxOn(b, 4)->moto_name, "Moto4");
  EXPECT_TRUE(inv.box_queue.empty());
  // On a full board the next one waits for a sale.
  ASSERT_TRUE(inv.Allocate("Moto5", "Box4", "", 0, true, false));
  b.Run(3);
  EXPECT_EQ(inv.box_queue.size(), 1u);
  // Dropping a moto on the garbage sells it, which frees slot 2 for the waiting Moto5.
  b.DragSlot(2, b.engine().Find("garbage")->Position());
  EXPECT_EQ(Board::MotoOn(2), nullptr);
  b.Run(1.55);
  ASSERT_TRUE(BoxOn(b, 2));
  EXPECT_EQ(BoxOn(b, 2)->moto_name, "Moto5");
  EXPECT_TRUE(inv.box_queue.empty());
}

// The six stored keys of a saved game, as the next start of the app finds them.
std::map<std::string, std::string> StoredGame(Board& b) {
  std::map<std::string, std::string> saved;
  for (const char* key : kSavedTextKeys) saved[key] = b.g.Saved(key);
  saved[kBoxQueueKey] = b.g.Saved(kBoxQueueKey);
  return saved;
}

// The first board lives in its own block and is gone before the second is built, so the queue can
// reach the second one only through the stored texts.
TEST(BoxQueue, BoxesWaitingOnAFullBoardSurviveAQuitAndComeWhenASlotFrees) {
  const std::vector<BoxRequest> waiting = {{"Moto4", "Box4"}, {"Moto3", "Box5"}};
  std::map<std::string, std::string> saved;
  {
    Board b(BoardSave({"Moto1", "Moto1", "Moto2"}, 3));
    // A roulette moto and a moto bought with screws, on a full board.
    ASSERT_TRUE(b.inv().Allocate("Moto4", "Box4", "", 0, true, false));
    ASSERT_TRUE(b.inv().Allocate("Moto3", "Box5", "", 0, true, false));
    b.Run(2);
    b.app().OnApplicationQuit();
    saved = StoredGame(b);
  }
  // The version comes first, then one model:box pair per request, the oldest in front. That order
  // decides who gets the next free slot.
  EXPECT_EQ(saved[kBoxQueueKey], "Version:1|Moto4:Box4|Moto3:Box5");
  EXPECT_EQ(saved["slot"].find("Box"), std::string::npos) << "the five texts are as they were";

  Board b(saved);  // the next start
  EXPECT_EQ(std::vector<BoxRequest>(b.inv().box_queue.begin(), b.inv().box_queue.end()), waiting);
  b.Run(3);
  EXPECT_TRUE(Boxes(b).empty()) << "still no free slot";
  b.DragSlot(1, Board::Centre(2));  // a merge frees slot 1
  b.Run(3);  // the queue's next pass, and the box's fall
  // The two Moto1 became a Moto2 on slot 2, so one slot was freed and one request served: Moto4,
  // the older. Moto3 goes on waiting.
  EXPECT_EQ(b.Models(3), (std::vector<std::string>{"box:Moto4", "Moto2", "Moto2"}));
  EXPECT_EQ(std::vector<BoxRequest>(b.inv().box_queue.begin(), b.inv().box_queue.end()),
            std::vector<BoxRequest>{waiting[1]});

  // A restart in the same process keeps the one still waiting.
  b.app().RestartGame(true);
  // The queue may be read only once the game scene is back. All three slots are filled again
  // there, so Moto3 still has nowhere to land.
  UntilGameScene(b);
  EXPECT_EQ(std::vector<BoxRequest>(b.inv().box_queue.begin(), b.inv().box_queue.end()),
            std::vector<BoxRequest>{waiting[1]});
}

TEST(BoxQueue, ASaveWithoutTheQueueOrWithDamagedEntriesLoadsWhatItCan) {
  // A full queue, and one entry more than a board can have waiting.
  auto waiting_of = [](size_t n) { return std::vector<BoxRequest>(n, BoxRequest{"Moto2", "Box2"}); };
  auto queue_of = [](size_t n) {
    std::string text = "Version:1";
    for (size_t i = 0; i < n; ++i) text += "|Moto2:Box2";
    return text;
  };
  // The cases below keep only c_str() pointers into these two strings, so both must outlive the
  // loop.
  const std::string full = queue_of(kMaxQueuedBoxes), over = queue_of(kMaxQueuedBoxes + 1);
  struct Case {
    const char* stored;  // nullptr: no key, as in a save older than the queue
    std::vector<BoxRequest> waiting;
    // Each entry that is turned down logs one line. In the third case those are Moto99:Box3,
    // Moto2:Crate and the bare Moto2, while the good entries around them still load.
    size_t rejected_lines;
  } cases[] = {
      {nullptr, {}, 0},
      {"", {}, 0},
      {"Version:1|Moto9:Box3|Moto99:Box3|Moto2:Crate|Moto2|MoneyBox:Box6", {{"Moto9", "Box3"}, {"MoneyBox", "Box6"}}, 3},
      {"Version:2|Moto9:Box3", {}, 2},  // a later format is not guessed at
      {full.c_str(), waiting_of(kMaxQueuedBoxes), 0},
      {over.c_str(), waiting_of(kMaxQueuedBoxes), 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::string(c.stored).substr(0, 40) : "no key");
    auto save = BoardSave({"Moto1", "Moto2", "Moto3"}, 3);
    // A null leaves the key out of the save altogether, whereas "" stores an empty text. Both must
    // load as an empty queue without a complaint.
    if (c.stored) save[kBoxQueueKey] = c.stored;
    Board b(save);
    EXPECT_EQ(std::vector<BoxRequest>(b.inv().box_queue.begin(), b.inv().box_queue.end()), c.waiting);
    // The expected numbers are per case, so the log count has to start afresh with each one: a
    // running total would give 5 in the fourth case instead of 2.
    EXPECT_EQ(LogCount("saved text \"boxqueue\": rejected entry"), c.rejected_lines);
    EXPECT_EQ(b.Models(3), (std::vector<std::string>{"Moto1", "Moto2", "Moto3"})) << "the board loads as ever";
  }
}

// The first box is due between 14.9 and 16 seconds, not after a full twenty. With no slot unlocked
// there is nowhere to put it and none may appear.
TEST(PeriodicBox, DropsEveryTwentySecondsOnceInsectsAreTaught) {
  struct Case {
    const char* name;
    std::string others;
    int unlocked;
    size_t boxes_after_16s;
  } cases[] = {
      {"taught", std::string(test::kBoardGuide) + "|GuideInsects:1", 3, 1},
      {"not taught", test::kBoardGuide, 3, 0},
      {"full board", std::string(test::kBoardGuide) + "|GuideInsects:1", 0, 0},
  };
  for (auto& c : cases) {
    Board b(BoardSave({}, c.unlocked, c.others));
    b.Run(14.9);
    EXPECT_TRUE(Boxes(b).empty()) << c.name;
    b.Run(1.1);
    auto boxes = Boxes(b);
    ASSERT_EQ(boxes.size(), c.boxes_after_16s) << c.name;
    // The first drop at 15 plus 20 gives 35. The full board is checked too: its timer moves on
    // although no box was placed.
    if (c.others.find("Insects:1") != std::string::npos) { EXPECT_EQ(Inventory::Wide().next_box, 35) << c.name; }
    for (Element* e : boxes) {
      auto* box = e->Get<ManagementBox>();
      // Either kind of box may drop, so the test accepts both and checks that the content fits the
      // kind.
      if (e->name == "Box6(Clone)")
        EXPECT_EQ(box->moto_name, "MoneyBox");
      else
        EXPECT_EQ(box->moto_name, b.app().free_box) << e->name;
    }
  }
}

TEST(PendingMoney, IncomesWithinHalfASecondArriveAsOnePaymentAndWaitWhileBlocked) {
  Board b(BoardSave({}, 3));
  Inventory& inv = b.inv();
  b.Run(2);
  inv.AccumulateMoney("K", 30);
  b.Run(0.2);
  inv.AccumulateMoney("K", 40);
  // Keeps each new balance text as it appears. Paying 30 and 40 separately would leave 50.000 K or
  // 60.000 K between the two expected entries.
  std::vector<std::string> seen{Money()};
  for (int i = 0; i < 90; ++i) {
    b.engine().StepFrames(1);
    if (seen.back() != Money()) seen.push_back(Money());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"20.000 K", "90.000 K"}));
  EXPECT_TRUE(inv.money_letters.empty());
  // While this is set, income piles up unpaid. The 500 without a letter is half a K, so it shows
  // as 90.500 K once payments run again.
  Inventory::Wide().block_removing = true;
  inv.AccumulateMoney("", 500);
  b.Run(3);
  EXPECT_EQ(Money(), "90.000 K");
  Inventory::Wide().block_removing = false;
  b.Run(0.6);
  EXPECT_EQ(Money(), "90.500 K");
}

TEST(ProgressBar, ShowsTheBoardsShareOfTheNextModelAndHidesForGoodAtTheEnd) {
  // With Moto1 worth 1 and Moto2 worth 2, three Moto1 make 3 / 2 = 150%. Each one sold then takes
  // off 50%, while the fill stops at 1.
  ASSERT_EQ(Inventory::TemplateProgressValue("Moto2"), 2 * Inventory::TemplateProgressValue("Moto1"))
      << "the case below counts on a merge doubling the value";
  // The next model to unlock is Moto2; a Moto2 already on the board does not count.
  Board b(BoardSave({"Moto1", "Moto1", "Moto1", "Moto2"}, 4));
  Element* bar = b.engine().FindAmongAll("Image_ProgressBar");
  EXPECT_EQ(bar->GetInChildren<Text>(true)->text, "150%") << "three halves of Moto2, the fill full";
  EXPECT_FLOAT_EQ(bar->Get<Image>()->fill_amount, 1);
  EXPECT_EQ(b.engine().FindAmongAll("Image_ProgressBar_Moto1")->Get<Image>()->sprite, "motos/Moto1");
  EXPECT_EQ(b.engine().FindAmongAll("Image_ProgressBar_Moto")->Get<Image>()->sprite, "motos/silhouette/Moto2");
  b.DragSlot(1, b.engine().Find("garbage")->Position());
  EXPECT_EQ(bar->GetInChildren<Text>(true)->text, "100%");
  EXPECT_FLOAT_EQ(bar->Get<Image>()->fill_amount, 1);
  b.DragSlot(2, b.engine().Find("garbage")->Position());
  EXPECT_EQ(bar->GetInChildren<Text>(true)->text, "50%");
  EXPECT_FLOAT_EQ(bar->Get<Image>()->fill_amount, 0.5f);

  std::string all;
  // Every model gets a status, so none is left to unlock and the bar has nothing to aim for.
  for (int n = 1; n <= 42; ++n) all += MotoKey(n, "Status") + ":1|";
  auto save = BoardSave({"Moto1"}, 3);
  save["moto"] = all;
  Board done(save);
  Element* box = done.engine().FindAmongAll("Box_progressbar");
  EXPECT_FALSE(box->active_self());
  // Makes Moto42 locked again, so there would be a next model to show; the bar must stay hidden
  // all the same.
  done.app().moto_status["Moto42Status"] = 0;
  done.inv().SetProgressBar(true);
  EXPECT_FALSE(box->active_self()) << "once hidden it stays hidden";
}

TEST(ProgressBar, TheSameBoardShowsTheSameValueBeforeAQuitAndAfterTheRestart) {
  // Next to unlock: Moto6 (32). On the board 16 + 8 + 4 + 1, and two boxes
  // resting unopened, of 2 and 1: after a restart they stand there as motos.
  std::string statuses;
  for (int n = 1; n <= 5; ++n) statuses += MotoKey(n, "Status") + ":2|";
  auto others = std::string(test::kBoardGuide);
  struct Case {
    const char* what;
    std::vector<std::string> board;
    // The motos give 29 / 32 = 0.90625, shown as 90.62%. The two boxes add 3 and make 32 / 32. An
    // unopened Moto6 adds nothing, being the very model still to be unlocked.
    const char* shown;
  } cases[] = {
      {"motos only", {"Moto5", "Moto4", "Moto3", "Moto1"}, "90.62%"},  // halves to even
      {"two boxes resting unopened", {"Moto5", "Moto4", "Moto3", "Moto1", "box:Moto2", "box:Moto1"}, "100%"},
      {"a box of the next model itself", {"Moto5", "Moto4", "Moto3", "Moto1", "box:Moto6"}, "90.62%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> saved;
    std::string before;
    {
      auto save = Board::Save(c.board, 6, others);
      save["moto"] = statuses;
      Board b(save);
      for (auto& m : c.board)
        if (m.rfind("box:", 0) == 0) b.inv().Allocate(m.substr(4), "Box1", "", 0, false, false);
      // The boxes have to come to rest before the quit, since only then are their models saved on
      // the slots.
      b.Run(1.5);
      before = b.g.TextOf("Text_ProgressBar");
      b.app().OnApplicationQuit();
      saved = StoredGame(b);
    }
    EXPECT_EQ(before, c.shown);
    Board next(saved);
    EXPECT_EQ(next.g.TextOf("Text_ProgressBar"), before);
  }
}

// A board with an unopened box is not stuck even if all models differ.
TEST(StuckTest, OnlyAFullBoardOfDistinctModelsIsStuckAndTheHintStartsAtTheSmallest) {
  struct Case {
    const char* name;
    std::vector<std::string> models;
    bool box_on_last;
    bool stuck;
  } cases[] = {
      {"free slot under an unopened box", {"Moto1", "Moto2"}, true, false},
      {"two of a model", {"Moto1", "Moto2", "Moto1"}, false, false},
      {"distinct models", {"Moto3", "Moto1", "Moto2"}, false, true},
  };
  bool hands = FindTemplate("Icons/PointerHand", nullptr) != nullptr;
  for (auto& c : cases) {
    Board b(BoardSave(c.models, 3));
    if (c.box_on_last) {
      ASSERT_TRUE(b.inv().Allocate("Moto4", "Box1", "", 0, false, false));
      b.Run(1.5);
    }
    // Hands may already be in the scene, so the check below counts only what the call adds: one
    // when stuck, otherwise none.
    size_t before = b.Count("PointerHand(Clone)");
    EXPECT_EQ(b.inv().CheckNoPossibleMovement(), c.stuck) << c.name;
    // Without the hand template the returned answer is still tested for each case; only the hint
    // goes unchecked.
    if (!hands) continue;
    auto made = b.engine().FindAllNamed("PointerHand(Clone)");
    ASSERT_EQ(made.size(), before + (c.stuck ? 1 : 0)) << c.name;
    // The newest hand is taken as the last in the list. In the stuck case the Moto1 stands on slot
    // 2.
    if (c.stuck) { EXPECT_LT(Distance(made.back()->Position(), Board::Centre(2)), 0.1f) << "Moto1 has the smallest value"; }
  }
}


TEST(Restart, ResetsTheRecordsAndRebuildsTheBoardWithRestingBoxesAsMotos) {
  Board b(BoardSave({"Moto3"}, 3));
  ASSERT_TRUE(b.inv().Allocate("Moto2", "Box2", "", 0, false, false));
  ASSERT_TRUE(b.inv().Allocate("MoneyBox", "Box6", "", 0, false, false));
  b.Run(1.5);
  // Saved by hand while both boxes rest, so the rebuilt board can take Moto2 from the slot text.
  b.app().SetPlayerPrefData();
  b.app().RestartGame(false);
  // Checked before the new scene is up: the restart itself must clear the records, or old slots
  // would leak into the rebuilt board.
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(Board::Rec(n)["active"], 0) << n;
    EXPECT_EQ(Board::Rec(n)["moto_id"], 0) << n;
    EXPECT_EQ(Board::Rec(n)["box"], 0) << n;
  }
  EXPECT_TRUE(Inventory::Wide().motos.empty());
  UntilGameScene(b);
  EXPECT_TRUE(Boxes(b).empty());
  // The unopened Moto2 box comes back as a moto. The money box on slot 3 had no model saved, so
  // that slot is empty.
  EXPECT_EQ(b.Models(4), (std::vector<std::string>{"Moto3", "Moto2", "", ""}));
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(Board::Rec(n)["active"], n <= 3 ? 1 : 0) << n;
  EXPECT_TRUE(b.engine().Find("Slot_GrisOscuro_3"));
  // Searched among all elements, so a locked fourth slot that was merely hidden would be found as
  // well.
  EXPECT_FALSE(b.engine().FindAmongAll("Slot_GrisOscuro_4"));
}

// The boxes must be there as soon as the board is built, with no time run. Two of the same model
// give the player a pair to merge.
TEST(StartUp, WelcomedGameWithoutTheMergeStepGetsTwoMoto1BoxesAndTheMergeDialogue) {
  Board b(BoardSave({}, 3, "GuideWelcome:1|GuideRun:1|GuideMerge:0"));
  auto boxes = Boxes(b);
  ASSERT_EQ(boxes.size(), 2u);
  for (Element* e : boxes) {
    EXPECT_EQ(e->name, "Box5(Clone)");
    EXPECT_EQ(e->Get<ManagementBox>()->moto_name, "Moto1");
  }
  b.Run(1.5);
  EXPECT_EQ(b.SavedModel(1), "Moto1");
  EXPECT_EQ(b.SavedModel(2), "Moto1");
  // The dialogue is checked only where the scene has it; the boxes are required either way.
  if (Element* d = b.engine().FindAmongAll("Panel_Dialogue_Merge")) { EXPECT_TRUE(d->ActiveInHierarchy()); }
}

}  // namespace
}  // namespace motos

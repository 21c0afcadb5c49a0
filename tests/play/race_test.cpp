// The race in the real scene: riders sent from the start line, the laps they
// pay, the counter and arrows of the start line, riders put back after a
// restart, the turning and speed of a rider, and the designed model table
// riding on the real track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "board/movement.h"
#include "board/start_line.h"
#include "core/catalogue.h"
#include "core/letter_money.h"
#include "platform/log.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using test::BoardSave;

// Null covers two cases, an empty slot and a moto with no rider out, so the tests assert on the
// result before using it.
Element* RiderOf(int slot) {
  ManagementMoto* mm = Board::RecordOn(slot);
  return mm ? mm->moto_running.Get() : nullptr;
}

// The middle of the start line's drop area.
Vec3 StartLineDrop() {
  // Reads the live scene, so a Board has to exist first. The collider offset is added as it
  // stands, with no scale or rotation applied.
  Element* sl = E().Find("start_line");
  Vec2 off = sl->Get<BoxCollider>()->offset;
  return sl->Position() + Vec3{off.x, off.y, 0};
}

// Dereferences the lookup directly, so it needs a Board whose scene has a start line.
StartLine& Line() { return *FindStartLine(); }

// Turns an amount and its letter into plain units, each letter being worth 1000 times the one
// before it. For 1.4 and "K" the first pass does not match, v becomes 1400, and the second pass
// returns it. An unlisted letter fails the test and yields 0.
double Units(float value, const std::string& letter) {
  static const std::vector<std::string> kLetters = {"", "K", "M", "B", "T", "Q"};
  double v = value;
  for (const auto& l : kLetters) {
    if (l == letter) return v;
    v *= 1000;
  }
  ADD_FAILURE() << "unknown letter " << letter;
  return 0;
}

// The board's pending money in one letter.
float Pending(Inventory& inv, const std::string& letter) {
  // An empty pending list gives 0, which is how the restart test recognises a free entry. Money
  // under other letters is left out, not converted.
  float sum = 0;
  for (auto& [l, v] : inv.money_letters)
    if (l == letter) sum += v;
  return sum;
}

// The shorter way round between two headings, so that angles kept in different ranges can be
// compared: 350 and 10 differ by 340, which is over 180 and becomes 20.
float DegreesBetween(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.f);
  return d > 180.f ? 360.f - d : d;
}

// Entries into the end line of one rider, seen frame by frame.
struct LapWatch {
  Movement* mv;
  // Seeded with the rider's state at construction, so a rider already inside the line is not
  // counted as entering until it has left and come back.
  int last;
  std::vector<double> entries;
  explicit LapWatch(Element* rider) : mv(rider->Get<Movement>()), last(mv->in_line_up) {}
  // Call it after every single stepped frame: an entry is the change of in_line_up to 1 between
  // two calls, so a visit that falls wholly between calls goes unseen. The time noted is the
  // engine's own clock, not real time.
  void Step() {
    if (last != 1 && mv->in_line_up == 1) entries.push_back(Time().time);
    last = mv->in_line_up;
  }
};

TEST(RaceLap, FirstEntryIsFreeThenEveryLapPaysLapPayTimesEarningFactor) {
  Board b(BoardSave({"Moto7"}, 3));
  // With the Moto7's lap pay of 1.4 K this makes 2.1 K, a figure that differs from the plain pay,
  // so a lap that ignored the factor would show.
  b.app().earning_factor = 1.5f;
  b.DragSlot(1, StartLineDrop());
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  Movement* mv = rider->Get<Movement>();
  b.engine().StepFrames(1);
  EXPECT_EQ(mv->in_line_up, 1) << "a new rider starts inside the end line";
  EXPECT_TRUE(b.inv().money_letters.empty()) << "the first entry pays nothing";

  const std::string before = FormatMoney(Program().money_letters);
  // An assertion rather than an expectation, because the exact balances compared at the end are
  // built on this starting amount.
  ASSERT_EQ(before, "20.000 K");
  std::vector<std::string> balances;
  int pays = 0;
  // At 60 frames a second this allows 30 seconds. The limit keeps a rider that does not lap from
  // hanging the test; the comparison of balances then fails for want of entries.
  for (int frame = 0; frame < 60 * 30 && pays < 2; ++frame) {
    // Read again on each pass because the body may run the board for another 1.2 seconds, after
    // which an older value would no longer describe the frame before the step.
    int was = mv->in_line_up;
    b.engine().StepFrames(1);
    if (was == 0 && mv->in_line_up == 1) {
      ++pays;
      // Exactly one entry shows that the previous lap's pay has already left the pending money, so
      // the 2.1 K below belongs to this lap alone.
      ASSERT_EQ(b.inv().money_letters.size(), 1u);
      EXPECT_FLOAT_EQ(Pending(b.inv(), "K"), 2.1f) << "1.4 K a lap times 1.5";
      bool popup = false;
      for (Element* p : b.engine().FindAllNamed("Popup_Text_Money(Clone)"))
        if (auto* t = p->GetInChildren<Text>(true)) popup = popup || t->text == "+2.1 K";
      EXPECT_TRUE(popup) << "the lap shows its pay";
      b.Run(1.2);  // the board pays what it gathered
      EXPECT_TRUE(b.inv().money_letters.empty());
      balances.push_back(FormatMoney(Program().money_letters));
    }
  }
  // Two pays of 2.1 K on top of 20 K. Comparing the whole list also checks that both laps took
  // place before the frame limit.
  EXPECT_EQ(balances, (std::vector<std::string>{"22.100 K", "24.200 K"}));
  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 1/3 ---");
}

TEST(StartLineCounter, LinesLightInOrderAndUnlockUpToTheLast) {
  Board b(BoardSave({}, 3));
  StartLine& line = Line();
  auto arrow = [&](int n) { return b.engine().FindAmongAll("start_line_" + std::to_string(n)); };
  auto sprite = [&](int n) { return arrow(n)->Get<SpriteRenderer>()->sprite; };
  auto* anim = line.element()->Get<Animator>();

  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 0/3 ---");
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(arrow(n)->active_self(), n <= 3) << n;
  // The counter stands over the line: its screen height is the line's times 1.32.
  Vec2 at = b.engine().WorldToScreen(line.element()->Position());
  Vec3 counter = b.engine().FindAmongAll("Text_StartLine_Counter")->Position();
  EXPECT_NEAR(counter.x, at.x, 0.01f);
  EXPECT_NEAR(counter.y, at.y * 1.32f, 0.01f);
  EXPECT_TRUE(line.AnimationPlaying() && anim->loop) << "no rider: the line calls for one";

  // Put and Take are called directly, with no motos on the board, so the count, arrows and
  // animation are tested apart from any riding.
  for (int i = 0; i < 3; ++i) line.Put();
  EXPECT_FALSE(line.Check());
  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 3/3 ---");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(sprite(n), "track/arrow_full") << n;
  EXPECT_FALSE(anim->loop) << "a rider: the attention effect ends";
  b.Run(2);
  EXPECT_FALSE(line.AnimationPlaying());

  // Leaving empties the highest lit arrow, so the lit ones stay a run from arrow 1: from three
  // riders to two, arrow 3 goes dark and arrow 2 stays lit.
  line.Take();
  EXPECT_TRUE(line.Check());
  EXPECT_EQ(sprite(3), "track/arrow_void");
  EXPECT_EQ(sprite(2), "track/arrow_full");
  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 2/3 ---");
  EXPECT_FALSE(line.AnimationPlaying());
  line.Take();
  line.Take();
  EXPECT_TRUE(line.AnimationPlaying() && anim->loop) << "the last rider left";
  // One Take more than there were Puts: the count has to stop at 0 and not go negative.
  line.Take();
  EXPECT_EQ(line.running_motos, 0);

  // The argument is how many lines to add, not the new total: 3 open lines plus 2 make 5, so
  // arrows 4 and 5 appear and 6 stays hidden.
  line.NewLine(2);
  EXPECT_TRUE(arrow(4)->active_self() && arrow(5)->active_self());
  EXPECT_FALSE(arrow(6)->active_self());
  EXPECT_EQ(b.app().line_status[LineKey(4)], 1);
  EXPECT_EQ(b.app().line_status[LineKey(5)], 1);
  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 0/5 ---");
  // More lines than arrows: every line opens, none beyond the tenth exists.
  line.NewLine(9);
  // 5 plus 9 would be 14, but the total stops at the ten arrows, and no status may be stored for
  // an eleventh line.
  EXPECT_EQ(line.total_arrows, 10);
  EXPECT_TRUE(arrow(10)->active_self());
  EXPECT_EQ(b.app().line_status.count(LineKey(11)), 0u);
  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 0/10 ---");
}

TEST(RaceRestart, ARiderComesBackWhereItWasAndItsFirstEntryIsFree) {
  std::map<std::string, std::string> saved;
  Vec3 place, target;
  float fraction = 0;
  {
    // The inner scope ends the first board before the second one starts from its save.
    Board b(BoardSave({"Moto7", "Moto3"}, 3));
    b.DragSlot(1, StartLineDrop());
    b.DragSlot(2, StartLineDrop());
    b.Run(4.5);
    GameState& s = b.app();
    // Read just before the save with no frame in between, so these are the values the save should
    // carry. Indexing a missing key would quietly give 0, which the check on the fraction below
    // catches.
    place = {s.slot_moto_position_x["Slot1MotoPositionX"], s.slot_moto_position_y["Slot1MotoPositionY"], 0};
    target = {s.slot_moto_target_position_x["Slot1MotoTargetPositionX"],
              s.slot_moto_target_position_y["Slot1MotoTargetPositionY"], 0};
    fraction = s.slot_moto_percentage["Slot1MotoPercentage"];
    EXPECT_GT(fraction, 0.1f) << "the rider got on its way and stored its place";
    b.app().SetPlayerPrefData();
    for (const char* k : {"moto", "slot", "money", "others", "services"}) saved[k] = b.g.Saved(k);
  }
  Board b(saved);
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  // Checked before any frame is stepped: both riders must already be counted once the board has
  // started.
  EXPECT_EQ(b.g.TextOf("Text_StartLine_Counter"), "--- 2/3 ---");
  EXPECT_EQ(b.engine().FindAmongAll("start_line_2")->Get<SpriteRenderer>()->sprite, "track/arrow_full");
  b.engine().StepFrames(1);  // the rider starts and takes its first step
  Movement* mv = rider->Get<Movement>();
  EXPECT_NEAR(mv->targetPosition.x, target.x, 1e-4f);
  EXPECT_NEAR(mv->targetPosition.y, target.y, 1e-4f);
  EXPECT_FLOAT_EQ(mv->percentagePosition, fraction);
  // The bound is two frames' travel at the rider's base speed, which leaves room for a step faster
  // than the base.
  EXPECT_LT(Distance(rider->Position(), place), mv->speed * 2 / 60.f) << "one step from the stored place";

  // Its first entry into the end line pays nothing, the next one pays.
  LapWatch watch(rider);
  std::vector<float> pending;
  for (int frame = 0; frame < 60 * 25 && watch.entries.size() < 2; ++frame) {
    b.engine().StepFrames(1);
    size_t before = watch.entries.size();
    watch.Step();
    // Read in the very frame of the entry, before the board has moved the pay into the balance.
    // Both entries are recorded, so the expected list is 0 for the free one and then 1.4.
    if (watch.entries.size() != before) pending.push_back(Pending(b.inv(), "K"));
  }
  EXPECT_EQ(pending, (std::vector<float>{0, 1.4f}));
}

TEST(RaceTurning, ARiderPointsAlongItsWayAllRound) {
  Board b(BoardSave({"Moto12"}, 3));
  b.DragSlot(1, StartLineDrop());
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  Movement* mv = rider->Get<Movement>();
  b.engine().StepFrames(1);
  float worst_straight = 0, worst = 0;
  bool saw_curve = false;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    Vec3 from = rider->Position();
    b.engine().StepFrames(1);
    Vec3 to = rider->Position();
    // A frame without movement has no direction to measure, and one that ends on a waypoint is
    // left out as well, since its step may have been cut short there.
    if (Distance(from, to) < 1e-4f || Distance(to, mv->targetPosition) < 1e-5f) continue;
    // Radians to degrees. The result lies between -180 and 180, so the difference from the rider's
    // rotation must go through DegreesBetween.
    float way = std::atan2(to.y - from.y, to.x - from.x) * 57.29578f;
    float off = DegreesBetween(rider->local_rotation(), way);
    worst = std::max(worst, off);
    if (Movement::OnStraight(mv->percentagePosition))
      worst_straight = std::max(worst_straight, off);
    else
      saw_curve = true;
  }
  // Without this the loose limit on curves could pass on a ride that was measured on straights
  // alone.
  EXPECT_TRUE(saw_curve);
  EXPECT_LT(worst_straight, 0.5f) << "on the straights it points where it goes";
  EXPECT_LT(worst, 30.f) << "on the curves the turn about the origin follows the track";
}

TEST(RaceSpeed, TurboAndEquipmentSpeedUpAndWeatherSlowsToACrawl) {
  Board b(BoardSave({"Moto10"}, 3));
  // A weather patch on the right side of the track, where the rider gets after a few seconds.
  Element* weather = b.engine().FindAmongAll("meteorology");
  auto patch_el = std::make_unique<Element>("patch");
  patch_el->SetLocalPosition(Movement::TrackPath().PointAt(0.75f));
  patch_el->Add<BoxCollider>()->size = {0.6f, 0.6f};
  Element* patch = b.engine().Adopt(std::move(patch_el), weather);
  b.DragSlot(1, StartLineDrop());
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  Movement* mv = rider->Get<Movement>();
  ManagementMoto* rec = rider->Get<ManagementMoto>();
  b.Run(3.5);  // past the sprint every run starts with
  ManagementApp& app = b.app();
  const float dt = 1 / 60.f;
  // The distance of one frame that does not end on a waypoint.
  auto step = [&] {
    // Steps at least one frame and repeats while the rider lands exactly on its waypoint, where
    // the distance would be shorter than its speed gives. The start is taken anew each time, so
    // the result covers a single frame.
    for (;;) {
      Vec3 from = rider->Position();
      b.engine().StepFrames(1);
      if (rider->Position() != mv->targetPosition) return Distance(from, rider->Position());
    }
  };
  struct Case {
    float turbo, velocity;
  } cases[] = {{1, 1}, {2, 1}, {1, 1.5f}, {2, 1.9f}};
  for (const Case& c : cases) {
    app.turbo_factor = c.turbo;
    app.velocity_factor = c.velocity;
    // The two factors multiply. At 2 and 1.9 the speed is 1.9824 x 3.8 = 7.533, or about 0.1256 in
    // one frame, against 0.033 with both at 1.
    EXPECT_NEAR(step(), 1.9824f * c.turbo * c.velocity * dt, 1e-4f) << c.turbo << " x " << c.velocity;
  }
  // Into the rain: a crawl whatever the turbo, and back to speed once out.
  app.meteorology_name = "Rain";
  for (int frame = 0; frame < 60 * 12 && !rec->meteorology_effect; ++frame) b.engine().StepFrames(1);
  ASSERT_TRUE(rec->meteorology_effect);
  EXPECT_TRUE(rider->Get<Animator>()->GetBool("meteorology"));
  // Turbo 2 and velocity 1.9 are still set from the last case, so a plain 0.5 a second shows that
  // neither factor reaches the crawl.
  EXPECT_NEAR(step(), 0.5f * dt, 1e-5f);
  // The frame after hiding the patch is needed: the rider notices the change when it is stepped,
  // not at the call.
  patch->SetActive(false);  // a patch cleared under the rider counts as left
  b.engine().StepFrames(1);
  EXPECT_FALSE(rec->meteorology_effect);
  EXPECT_FALSE(rider->Get<Animator>()->GetBool("meteorology"));
  EXPECT_NEAR(step(), 1.9824f * 2 * 1.9f * dt, 1e-4f);
}

// A rider sees the weather patches as they are now: one added after it set
// out, moved onto it, hidden and shown, its collider switched off, removed
// from under it.
TEST(RaceWeather, PatchesAreFollowedAsTheyComeMoveAndGo) {
  Board b(BoardSave({"Moto10"}, 3));
  b.DragSlot(1, StartLineDrop());
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  ManagementMoto* rec = rider->Get<ManagementMoto>();
  b.app().meteorology_name = "Rain";
  b.Run(1);
  auto el = std::make_unique<Element>("patch");
  el->SetLocalPosition({40, 40, 0});  // off the track
  el->Add<BoxCollider>()->size = {0.6f, 0.6f};
  Element* patch = b.engine().Adopt(std::move(el), b.engine().FindAmongAll("meteorology"));
  // Steps first and reads the flag afterwards, so each check sees what the rider made of the
  // change just before it.
  auto crawling_after = [&](int frames) {
    b.engine().StepFrames(frames);
    return rec->meteorology_effect;
  };
  EXPECT_FALSE(crawling_after(2));
  // The patch reaches 0.3 to each side of its centre, far more than the rider covers in one frame,
  // so they still overlap when the flag is read.
  patch->SetPosition(rider->Position());
  EXPECT_TRUE(crawling_after(1)) << "added mid-ride, then moved onto the rider";
  EXPECT_TRUE(rider->Get<Animator>()->GetBool("meteorology"));
  patch->SetActive(false);
  EXPECT_FALSE(crawling_after(1)) << "hidden";
  patch->SetActive(true);
  // The rider has moved on since the patch was last placed, so it is centred again; otherwise a
  // failure could mean mere distance.
  patch->SetPosition(rider->Position());
  EXPECT_TRUE(crawling_after(1)) << "shown again";
  patch->Get<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(crawling_after(1)) << "its collider off";
  patch->Get<BoxCollider>()->SetEnabled(true);
  patch->SetPosition(rider->Position());
  EXPECT_TRUE(crawling_after(1)) << "its collider back";
  b.engine().Destroy(patch);
  EXPECT_FALSE(crawling_after(2)) << "removed from under the rider";
  EXPECT_FALSE(rider->Get<Animator>()->GetBool("meteorology"));
}

// The end line switched off pays no laps; back on, the next entry pays.
TEST(RaceLap, AnEndLineSwitchedOffPaysNothingUntilItIsBack) {
  Board b(BoardSave({"Moto7"}, 3));
  b.DragSlot(1, StartLineDrop());
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  LapWatch watch(rider);
  auto* line = b.engine().Find("end_line")->Get<BoxCollider>();
  // Switched off before the first frame after the drop, so the rider's start inside the line
  // cannot register as an entry either.
  line->SetEnabled(false);
  // 20 seconds is more than a full lap, as the model table test holds laps under 11 seconds.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    b.engine().StepFrames(1);
    watch.Step();
  }
  EXPECT_TRUE(watch.entries.empty()) << "a lap and more without the line";
  EXPECT_TRUE(b.inv().money_letters.empty());
  line->SetEnabled(true);
  for (int frame = 0; frame < 60 * 20 && watch.entries.empty(); ++frame) {
    b.engine().StepFrames(1);
    watch.Step();
  }
  ASSERT_EQ(watch.entries.size(), 1u);
  EXPECT_FLOAT_EQ(Pending(b.inv(), "K"), 1.4f);
}

// All 42 models ride the real track at once: the income per second each
// model's table promises is what its laps really bring.
TEST(ModelTable, PerSecondIncomeIsWhatTheLapsBring) {
  Board b(BoardSave({}, 3));
  std::vector<Element*> riders;
  std::vector<LapWatch> watches;
  for (const std::string& model : MotoNames()) {
    Element* moto = Inventory::CreateMoto(model, {0, -4.5f, 0});
    ASSERT_NE(moto, nullptr) << model;
    // StartRiding gives back a separate rider element, which is why the board moto can be
    // destroyed straight after while the rider stays in use.
    riders.push_back(Movement::StartRiding(moto, false, 3));
    ASSERT_NE(riders.back(), nullptr) << model;
    E().Destroy(moto);
  }
  // The watches are made after this first frame, when the riders already stand inside the line, so
  // their start is not taken for a lap's end.
  b.engine().StepFrames(1);
  for (Element* r : riders) watches.emplace_back(r);
  // With laps under 11 seconds, 24 seconds leave room for the two entries that the lap time below
  // is measured between.
  for (int frame = 0; frame < 60 * 24; ++frame) {
    b.engine().StepFrames(1);
    for (auto& w : watches) w.Step();
  }
  for (size_t i = 0; i < riders.size(); ++i) {
    const ManagementMoto& m = *riders[i]->Get<ManagementMoto>();
    ASSERT_GE(watches[i].entries.size(), 2u) << m.real_name;
    // The first lap starts with a sprint; the second is an ordinary one.
    double lap = watches[i].entries[1] - watches[i].entries[0];
    double promised = Units(m.revenue_persec_amount, m.revenue_persec_letter);
    double brought = Units(m.revenue_amount, m.revenue_letter) / lap;
    // Compared as a ratio, so one tolerance of 4 % suits models whose incomes lie many letters
    // apart. For example, 1.4 K over a 10 second lap brings 140 units a second.
    EXPECT_NEAR(brought / promised, 1.0, 0.04) << m.real_name << ": lap " << lap << " s";
    EXPECT_LT(lap, 11.0) << m.real_name;
  }
}

// One line of a CSV file; quoted fields may hold commas.
std::vector<std::string> CsvFields(const std::string& line) {
  // Starts with one empty field and adds another at each comma outside quotes, so empty fields
  // keep their place. The quotes themselves are dropped: a,"b,c", gives a, then b,c, then an empty
  // field.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The templates are written from the designed table; an edit of the table
// that was not written out would ride with other numbers than designed.
TEST(ModelTable, TemplatesCarryTheTable) {
  std::ifstream in(std::string(MOTOS_DATA_DIR) + "/models.csv");
  ASSERT_TRUE(in) << "data/models.csv";
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> head = CsvFields(line);
  // Finds a value by its heading, so the table's columns may be reordered freely. An unknown
  // heading fails the test and gives an empty text; a row too short for the column throws from
  // at().
  auto col = [&](const std::vector<std::string>& row, const char* name) {
    for (size_t i = 0; i < head.size(); ++i)
      if (head[i] == name) return row.at(i);
    ADD_FAILURE() << "no column " << name;
    return std::string();
  };
  Board b(BoardSave({}, 3));
  int rows = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> row = CsvFields(line);
    const std::string model = col(row, "model");
    SCOPED_TRACE(model);
    Element* e = b.engine().Instantiate("Motos/" + model);
    ASSERT_NE(e, nullptr);
    const ManagementMoto& m = *e->Get<ManagementMoto>();
    EXPECT_EQ(m.real_name, model);
    EXPECT_FLOAT_EQ(e->Get<Movement>()->speed, std::stof(col(row, "speed")));
    EXPECT_FALSE(e->Get<Movement>()->enabled()) << "board motos stand still";
    EXPECT_DOUBLE_EQ(m.progress_value, std::stod(col(row, "progress_value")));
    EXPECT_FLOAT_EQ(m.revenue_amount, std::stof(col(row, "revenue_amount")));
    EXPECT_EQ(m.revenue_letter, col(row, "revenue_letter"));
    EXPECT_FLOAT_EQ(m.revenue_persec_amount, std::stof(col(row, "revenue_persec_amount")));
    EXPECT_EQ(m.revenue_persec_letter, col(row, "revenue_persec_letter"));
    EXPECT_EQ(m.merge_free_box, col(row, "merge_free_box"));
    EXPECT_EQ(m.merge_rewarded_box, col(row, "merge_rewarded_box"));
    EXPECT_EQ(m.merge_display, col(row, "merge_display"));
    EXPECT_EQ(m.merge_money, col(row, "merge_money"));
    EXPECT_EQ(m.merge_video, col(row, "merge_video"));
    EXPECT_EQ(m.merge_screws, col(row, "merge_screws"));
    E().Destroy(e);
    ++rows;
  }
  // Catches a model missing from the table, which the loop alone would pass over.
  EXPECT_EQ(rows, kMotoModels);
}

TEST(RiderBadge, TheModelNumberStaysUprightBesideTheTurningBike) {
  Board b(BoardSave({"Moto3"}, 3));
  b.DragSlot(1, StartLineDrop());
  Element* rider = RiderOf(1);
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(rider->Get<SpriteRenderer>()->sprite, "motos/ride/Moto3") << "the bike without its disc";
  Element* badge = rider->FindChild("Badge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->Get<SpriteRenderer>()->sprite, "motos/badge/Moto3");
  float turned = 0;
  for (int k = 0; k < 40; ++k) {  // round the first bend
    b.Run(0.1);
    // The largest turn seen is kept for the check after the loop: a badge that stays upright
    // proves nothing unless the bike under it has really turned.
    turned = std::max(turned, std::fabs(rider->Rotation()));
    EXPECT_NEAR(badge->Rotation(), 0.f, 0.01f) << "at " << rider->Rotation() << " degrees";
    // Measured in world positions, so the badge must stay up and to the left of the bike on screen
    // instead of circling with it.
    Vec3 off = badge->Position() - rider->Position();
    EXPECT_NEAR(off.x, -0.275f, 0.01f);
    EXPECT_NEAR(off.y, 0.275f, 0.01f);
  }
  EXPECT_GT(turned, 30.f) << "the bike did turn";
  EXPECT_EQ(Board::MotoOn(1)->Get<SpriteRenderer>()->sprite, "motos/Moto3") << "the board moto keeps its disc";
}

}  // namespace
}  // namespace motos

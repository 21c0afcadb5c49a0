/*
 * Checks the saved-game code from both ends: a fresh or scrambled game is turned into five strings
 * of name:value entries joined by bars, and such strings, whole, partial or damaged, are read back
 * into another game. The load and save tests go through a small holder of state and program, and
 * then compare fields, read reports or the texts written a second time. Order matters in them: a
 * game is loaded before it is scrambled or saved, and each save also moves the play counters on.
 * Clock times are passed in as fixed values, so elapsed minutes and dates come out exact. The
 * date, minute-count, bonus and source-choice rules are called directly with tables of cases.
 */
#include "core/saved_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "core/catalogue.h"
#include "core/number_text.h"
#include "platform/log.h"

namespace motos {
namespace {

using namespace std::chrono;

// Goes through sys_days so that hours and minutes can be added to a calendar date. The date must
// exist, since nothing here checks it. The default hour is noon: At(2026, 6, 1, 12, 3) is three
// minutes after At(2026, 6, 1).
UtcTime At(int y, unsigned m, unsigned d, int hh = 12, int mm = 0) {
  return UtcTime{sys_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm};
}

// A scene's record and a program state with its own name list, so tests do
// not share the process-wide amounts.
struct Game {
  GameState state;
  LetterNames names;
  // Must stay declared after names: members are built in declaration order, and this one is
  // constructed from names.
  ProgramState program{names};

  // An empty store, written {} by the callers, stands for a game with nothing saved. The clock is
  // a parameter, so a test can place the load any number of minutes after the save.
  LoadOutcome Load(const StoreTexts& store, UtcTime now) {
    return LoadSavedGame(state, program, store, now);
  }
};

// Carries four of the five texts. The services text stays behind, so play time and the ads flag do
// not travel this way; a test that needs them copies play_time or calls ReadServicesText itself.
StoreTexts FromSave(const SavedTexts& t) { return {t.moto, t.slot, t.money, t.others}; }

// Entries are one more than the bars between them: "a:1|b:2" gives 2, and "||" gives 3 empty ones.
// Empty text needs its own branch, or it would count as 1.
std::size_t CountEntries(const std::string& text) {
  return text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '|'));
}

class SavedGameTest : public ::testing::Test {
 protected:
  // Clearing after capture is switched on means a log check sees just the lines of the running
  // test, not what an earlier one left.
  void SetUp() override {
    SetLogToStderr(false);
    SetLogCapture(true);
    ClearLogCapture();
  }
  void TearDown() override { SetLogCapture(false); }
};

// ------------------------------------------------------------ fresh game ----

TEST_F(SavedGameTest, FreshGameWritesTheDocumentedTexts) {
  Game g;
  g.Load({}, At(2026, 3, 10));
  g.state.guide["GuideWelcome"] = 1;
  // A non-zero start shows that a save adds to play time: 1000 + 234.5 must appear as
  // PlayTime:1234.5, while Played shows the 234.5 of this session alone.
  g.program.play_time = 1000;
  const SavedTexts t = PrepareSave(g.state, g.program, At(2026, 3, 10), 234.5);

  // rfind with position 0 can match nowhere but at the start, so a result of 0 means that the text
  // begins with this prefix. It pins the order of the entries as well as their values.
  EXPECT_EQ(t.moto.rfind("Moto1Status:2|Moto1Letter:|Moto1Price:300|Moto2Status:0|Moto2Letter:|"
                         "Moto2Price:600|Moto3Status:0|Moto3Letter:K|Moto3Price:1.2|",
                         0),
            0u);
  // Sought without a closing bar, so further digits after 659.7 would also match.
  EXPECT_NE(t.moto.find("|Moto42Status:0|Moto42Letter:T|Moto42Price:659.7"), std::string::npos);
  // Three entries a model: status, letter and price, 126 in all. A model's screws are not saved,
  // so a load has to supply them from the catalogue.
  EXPECT_EQ(CountEntries(t.moto), 42u * 3);

  EXPECT_EQ(t.slot.rfind("Slot1Status:1|Slot1Moto:|Slot1MotoRunning:0|Slot1MotoPositionX:0|"
                         "Slot1MotoPositionY:0|Slot1MotoTargetPositionX:0|Slot1MotoTargetPositionY:0|"
                         "Slot1MotoPercentage:0|Slot2Status:1|",
                         0),
            0u);
  EXPECT_NE(t.slot.find("|Slot3Status:1|"), std::string::npos);
  EXPECT_NE(t.slot.find("|Slot4Status:0|"), std::string::npos);
  EXPECT_NE(t.slot.find("|Slot12MotoPercentage:0|"), std::string::npos);
  EXPECT_NE(t.slot.find("|Line3Status:1|Line4Status:0|"), std::string::npos);
  // Eight entries for each of 15 slots, then one status for each of 10 lines: 130.
  EXPECT_EQ(CountEntries(t.slot), 15u * 8 + 10);

  EXPECT_EQ(t.money.rfind("MoneySave:0|MoneySaveK:20|MoneySaveM:0|MoneySaveB:0|MoneySaveT:0|"
                          "MoneySaveQ:0|MoneySaveAA:0|MoneySaveAB:0|",
                          0),
            0u);
  EXPECT_NE(t.money.find("|MoneySaveZZ:0|MoneySaveTotal:0|MoneySaveTotalK:20|"), std::string::npos);
  // One entry a group for the amount and again for the total. The 682 groups are the unnamed one,
  // K, M, B, T and Q, plus the 26 * 26 = 676 letter pairs from AA to ZZ.
  EXPECT_EQ(CountEntries(t.money), 682u + 682);
  EXPECT_EQ(FormatMoney(g.program.money_letters), "20.000 K");

  EXPECT_EQ(t.others.rfind("VelocityFactor:1|EarningFactor:1|DiscountFactor:1|TotalMinutes:", 0), 0u);
  for (const char* entry : {"|TurboFactor:1|TurboTime:0|ScrewsSave:0|", "|LastBuyed:Moto1|",
                            "|ExchangeSlot3:True|RoulettePendingVideos:3|LastConnectionDate:|FidelityDay1:0|",
                            "|FidelityDay5:0|", "|EquipmentSpeed1:0|", "|EquipmentDiscount3:0|",
                            "|GuideWelcome:1|", "|GuideLastBuyed2:0|"})
    EXPECT_NE(t.others.find(entry), std::string::npos) << entry;
  // The lists, then the one entry of our own: whether the first insect offer was shown.
  EXPECT_EQ(t.others.substr(t.others.size() - 42), "|GuideMeteorology5:0|FirstOfferShown:False");
  // In written order: 34 single values, 7 fidelity days, 27 equipment entries, 34 guide entries
  // and FirstOfferShown, 103 in all. A new saved value must be added to this sum.
  EXPECT_EQ(CountEntries(t.others), 34u + 7 + 27 + 34 + 1);

  EXPECT_EQ(t.services, "PlayTime:1234.5|Ads:True|Played:234.5");
  // A save also leaves all five texts in the program state, joined by '#' with services last. A
  // later load may prefer this copy to the store, so the separator and the order are part of the
  // format.
  EXPECT_EQ(g.program.playerpref_data,
            t.moto + "#" + t.slot + "#" + t.money + "#" + t.others + "#" + t.services);
}

TEST_F(SavedGameTest, PlayedTimeCountsEachSecondOnceWhateverTheNumberOfSaves) {
  // Seven minutes of play with a save every minute: the profile's figure is
  // seven minutes, while the copy-ordering counter adds every save's total.
  Game g;
  g.Load({}, At(2026, 3, 10));
  g.program.played_seconds = 600;  // earlier runs
  g.program.played_counted = 0;
  g.program.play_time = 0;
  // Each save gets the session's running total, 60, 120 and so on up to 420, not the length of the
  // last minute. played_seconds must grow by the difference since the save before, 60 each time,
  // while play_time adds each total whole and ends at 60 * 28 = 1680.
  for (int minute = 1; minute <= 7; ++minute) PrepareSave(g.state, g.program, At(2026, 3, 10), minute * 60.0);
  EXPECT_DOUBLE_EQ(g.program.played_seconds, 600 + 7 * 60);
  EXPECT_DOUBLE_EQ(g.program.play_time, 60.0 * (1 + 2 + 3 + 4 + 5 + 6 + 7));
  // Saved again at the same 420 seconds: no time has passed since the last save, so Played stays
  // at 600 + 420 = 1020.
  const SavedTexts t = PrepareSave(g.state, g.program, At(2026, 3, 10), 7 * 60.0);
  EXPECT_NE(t.services.find("|Played:1020"), std::string::npos) << t.services;
  ProgramState back;
  back.played_seconds = 0;
  ReadServicesText(t.services, back);
  EXPECT_DOUBLE_EQ(back.played_seconds, 1020);
  // Saves from before the figure existed read as nothing played yet.
  ProgramState old;
  EXPECT_EQ(ReadServicesText("PlayTime:50|Ads:True", old).rejected, 0u);
  EXPECT_DOUBLE_EQ(old.played_seconds, 0);
}

TEST_F(SavedGameTest, FreshGameState) {
  Game g;
  const LoadOutcome out = g.Load({}, At(2026, 3, 10));
  // Empty although Moto1 has status 2 below: that status was filled in for a fresh game, and the
  // highest unlocked model is taken from saved entries.
  EXPECT_EQ(out.highest_unlocked, "");
  EXPECT_FALSE(out.corrected);
  EXPECT_TRUE(LogContains("get local save data"));
  for (int n = 1; n <= 42; ++n) {
    EXPECT_EQ(g.state.moto_status.at(MotoKey(n, "Status")), n == 1 ? 2 : 0);
    // Models are numbered from 1 and the catalogue is indexed from 0, hence n - 1.
    EXPECT_EQ(g.state.moto_screws.at(MotoKey(n, "Screws")), MotoCatalogue()[n - 1].screws);
    // Looks for the key and not for a value, because an empty letter is valid, as Moto1 has.
    EXPECT_TRUE(g.state.moto_letter.count(MotoKey(n, "Letter")));
  }
  EXPECT_FLOAT_EQ(g.state.moto_price.at("Moto1Price"), 300.0f);
  EXPECT_FLOAT_EQ(g.state.moto_price.at("Moto22Price"), 629.14f);
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(g.state.slot_status.at(SlotKey(n, "Status")), n <= 3 ? 1 : 0);
    EXPECT_EQ(g.state.slot_moto.at(SlotKey(n, "Moto")), "");
  }
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(g.state.line_status.at(LineKey(n)), n <= 3 ? 1 : 0);
  EXPECT_EQ(g.state.equipment.size(), 27u);
  EXPECT_EQ(g.state.guide.size(), 34u);
  EXPECT_EQ(g.state.fidelity_reward_status.size(), 7u);
  EXPECT_EQ(g.program.final_letters, LetterNames::Standard());
  // The money text has no entries for the per-second amount, yet a load must still give it the
  // same 682 groups as the others, all at zero.
  EXPECT_EQ(g.program.money_persec_letters.size(), 682u);
  EXPECT_TRUE(g.program.money_persec_letters.IsZero());
}

// ------------------------------------------------------------ round trip ----

void Scramble(GameState& s, ProgramState& p) {
  // Runs on through the three name loops further down instead of restarting, so the lists do not
  // share one pattern: equipment begins at 1 % 2 = 1, guide at 28 % 2 = 0 and the fidelity days at
  // 62 % 3 = 2. Values set in this function must stay within what the readers accept, or the round
  // trip fails for the wrong reason.
  int k = 0;
  for (int n = 1; n <= 42; ++n) {
    // Spreads the statuses over 0 to 4: model 1 gets 7 % 5 = 2 and model 5 gets 0.
    s.moto_status[MotoKey(n, "Status")] = (n * 7) % 5 == 0 ? 0 : (n * 7) % 5;
    // Gives every model a different group name, because the highest index, 42 * 13 = 546, stays
    // below 682 and never wraps.
    s.moto_letter[MotoKey(n, "Letter")] = LetterNames::Standard().NameAt(n * 13 % 682);
    // Stays above 0 and under 1000, the prices at which the reader refuses an entry: model 42
    // comes to about 51.85.
    s.moto_price[MotoKey(n, "Price")] = 1.2345678f * n + 0.001f;
  }
  s.moto_status["Moto30Status"] = 1;  // highest unlocked: no correction row
  // Without this the loop above would leave Moto42 at 294 % 5 = 4, and it would be the highest
  // unlocked model instead of Moto30.
  for (int n = 31; n <= 42; ++n) s.moto_status[MotoKey(n, "Status")] = 0;
  for (int n = 1; n <= 15; ++n) {
    s.slot_status[SlotKey(n, "Status")] = n % 2;
    // Every third slot has no model, so an empty name has to survive the trip next to names from
    // Moto21 to Moto34.
    s.slot_moto[SlotKey(n, "Moto")] = n % 3 ? MotoName(n + 20) : "";
    s.slot_moto_running[SlotKey(n, "MotoRunning")] = (n + 1) % 2;
    s.slot_moto_position_x[SlotKey(n, "MotoPositionX")] = -1.7654321f + n;
    // Very small on purpose: a writer that kept a fixed number of decimals would turn these
    // positions into 0.
    s.slot_moto_position_y[SlotKey(n, "MotoPositionY")] = 2.5e-7f * n;
    s.slot_moto_target_position_x[SlotKey(n, "MotoTargetPositionX")] = 0.1f * n;
    s.slot_moto_target_position_y[SlotKey(n, "MotoTargetPositionY")] = -0.333333f * n;
    s.slot_moto_percentage[SlotKey(n, "MotoPercentage")] = 0.03f * n;
  }
  for (int n = 1; n <= 10; ++n) s.line_status[LineKey(n)] = n % 2;
  for (const auto& name : s.list_equipment) s.equipment[EquipmentKey(name)] = ++k % 2;
  for (const auto& name : s.list_guide) s.guide[GuideKey(name)] = ++k % 2;
  for (const auto& day : s.list_fidelitydays) s.fidelity_reward_status[FidelityKey(day)] = ++k % 3;
  s.guide["GuideWelcome"] = 1;
  s.velocity_factor = 1.25f;
  s.earning_factor = 2.5f;
  s.discount_factor = 0.85f;
  s.turbo_factor = 2;
  s.turbo_time = 123.456789f;
  s.screws_save = 4321;
  // Twelve significant digits, with a fraction that binary holds exactly. It is compared with
  // EXPECT_EQ after the reload, so a text written with float precision would fail.
  s.screws_save_total = 987654321.125;
  s.wheels_save = 17;
  s.wheels_save_total = 1e15;
  s.last_buyed = "Moto9";
  s.level = 12;
  s.level_progress = 0.4567891f;
  s.unlock_motos = 30;
  s.merges_done = 12345;
  s.videos_seen = 6;
  s.smashed_insects = 1.5e9;
  s.sprints_done = 77;
  s.free_box = "Moto5";
  s.rewarded_box = "Moto6";
  s.money_box = "Moto7";
  s.mission_unlock = 1;
  s.mission_merge = 2;
  s.mission_smash = 3;
  s.mission_watch = 4;
  s.exchange_line1 = false;
  s.exchange_line2 = true;
  s.exchange_slot1 = false;
  s.exchange_slot2 = false;
  s.exchange_slot3 = true;
  s.roulette_pending_videos = 1;
  s.last_connection_date = "04/17/2026";  // before the save, as a real one always is
  s.first_offer_shown = true;
  p.settings_music = 0;
  p.settings_sounds = 0;
  p.ads = false;
  p.play_time = 99.75;
  // Sizes both amounts from final_letters, so that each index used in the loop below exists.
  p.money_letters = LetterMoney::Zero(p.final_letters);
  p.money_letters_total = LetterMoney::Zero(p.final_letters);
  for (std::size_t i = 0; i < p.final_letters.size(); ++i) {
    // The remainder keeps a group within 0..999, the range the money reader takes. 37 and 91 share
    // no factor with 1000, so no two of the 682 groups of one amount are equal and a swapped or
    // shifted group shows up: index 28 holds 1036 % 1000 = 36.
    p.money_letters.SetGroupAt(i, static_cast<int32_t>((i * 37) % 1000));
    p.money_letters_total.SetGroupAt(i, static_cast<int32_t>((i * 91 + 5) % 1000));
  }
}

// Compares to about seven significant digits, since a float that went through text may differ in
// the last one. The limit is relative to b, the expected value: for 100 it allows roughly 0.00006.
// The tiny constant keeps the limit above zero when b is 0.
void ExpectNear7(float a, float b, const std::string& what) {
  EXPECT_LE(std::fabs(a - b), 6e-7f * std::fabs(b) + 1e-30f) << what << ": " << a << " vs " << b;
}

template <class T>
void ExpectSameMap(const KeyedMap<T>& a, const KeyedMap<T>& b, const char* what) {
  // Equal sizes, together with every key of b being found in a, prove that both maps hold the same
  // keys. A failed ASSERT leaves this helper but not the calling test, so the remaining maps are
  // still compared.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (const auto& [key, value] : b) {
    ASSERT_TRUE(a.count(key)) << what << " lacks " << key;
    // Has to be resolved at compile time: the helper is also used for maps of strings, which
    // ExpectNear7 could not take.
    if constexpr (std::is_same_v<T, float>) {
      ExpectNear7(a.at(key), value, key);
    } else {
      EXPECT_EQ(a.at(key), value) << key;
    }
  }
}

TEST_F(SavedGameTest, SaveAndReloadReproduceEveryField) {
  Game a;
  a.Load({}, At(2026, 5, 1));
  Scramble(a.state, a.program);
  const SavedTexts saved = PrepareSave(a.state, a.program, At(2026, 5, 1, 8, 0), 0.5);

  Game b;
  b.program.play_time = a.program.play_time;
  const LoadOutcome out = b.Load(FromSave(saved), At(2026, 5, 1, 8, 37));
  EXPECT_TRUE(out.moto.Clean() && out.slot.Clean() && out.money.Clean() && out.others.Clean());
  // Holds because Moto30, the highest unlocked model of the scrambled state, has no correction
  // row. A corrected load would overwrite saved statuses and boxes, and the comparisons below
  // would fail.
  EXPECT_FALSE(out.corrected);
  // The load above had no services text, so the settings it carries are read here, before the
  // program state is compared.
  ASSERT_TRUE(ReadServicesText(saved.services, b.program).Clean());

  const GameState& x = b.state;
  const GameState& y = a.state;
  ExpectSameMap(x.moto_status, y.moto_status, "moto_status");
  ExpectSameMap(x.moto_letter, y.moto_letter, "moto_letter");
  ExpectSameMap(x.moto_price, y.moto_price, "moto_price");
  ExpectSameMap(x.moto_screws, y.moto_screws, "moto_screws");
  ExpectSameMap(x.slot_status, y.slot_status, "slot_status");
  ExpectSameMap(x.slot_moto, y.slot_moto, "slot_moto");
  ExpectSameMap(x.slot_moto_running, y.slot_moto_running, "slot_moto_running");
  ExpectSameMap(x.slot_moto_position_x, y.slot_moto_position_x, "x");
  ExpectSameMap(x.slot_moto_position_y, y.slot_moto_position_y, "y");
  ExpectSameMap(x.slot_moto_target_position_x, y.slot_moto_target_position_x, "tx");
  ExpectSameMap(x.slot_moto_target_position_y, y.slot_moto_target_position_y, "ty");
  ExpectSameMap(x.slot_moto_percentage, y.slot_moto_percentage, "percentage");
  ExpectSameMap(x.line_status, y.line_status, "line_status");
  ExpectSameMap(x.equipment, y.equipment, "equipment");
  ExpectSameMap(x.guide, y.guide, "guide");
  ExpectSameMap(x.fidelity_reward_status, y.fidelity_reward_status, "fidelity");
  EXPECT_EQ(x.moto_letter.at("Moto1Letter"), y.moto_letter.at("Moto1Letter"));

  ExpectNear7(x.velocity_factor, y.velocity_factor, "velocity");
  ExpectNear7(x.earning_factor, y.earning_factor, "earning");
  ExpectNear7(x.discount_factor, y.discount_factor, "discount");
  ExpectNear7(x.turbo_factor, y.turbo_factor, "turbo_factor");
  ExpectNear7(x.turbo_time, y.turbo_time, "turbo_time");
  ExpectNear7(x.level_progress, y.level_progress, "level_progress");
  // Derived from the two clocks, 8:00 at the save and 8:37 at the load, and so not compared with
  // the other state.
  EXPECT_EQ(x.total_minutes, 37);
  EXPECT_EQ(x.screws_save, y.screws_save);
  EXPECT_EQ(x.screws_save_total, y.screws_save_total);
  EXPECT_EQ(x.wheels_save, y.wheels_save);
  EXPECT_EQ(x.wheels_save_total, y.wheels_save_total);
  EXPECT_EQ(x.last_buyed, y.last_buyed);
  EXPECT_EQ(x.level, y.level);
  EXPECT_EQ(x.unlock_motos, y.unlock_motos);
  EXPECT_EQ(x.merges_done, y.merges_done);
  EXPECT_EQ(x.videos_seen, y.videos_seen);
  EXPECT_EQ(x.smashed_insects, y.smashed_insects);
  EXPECT_EQ(x.sprints_done, y.sprints_done);
  EXPECT_EQ(x.free_box, y.free_box);
  EXPECT_EQ(x.rewarded_box, y.rewarded_box);
  EXPECT_EQ(x.money_box, y.money_box);
  EXPECT_EQ(x.mission_unlock, y.mission_unlock);
  EXPECT_EQ(x.mission_merge, y.mission_merge);
  EXPECT_EQ(x.mission_smash, y.mission_smash);
  EXPECT_EQ(x.mission_watch, y.mission_watch);
  EXPECT_EQ(x.exchange_line1, y.exchange_line1);
  EXPECT_EQ(x.exchange_line2, y.exchange_line2);
  EXPECT_EQ(x.exchange_slot1, y.exchange_slot1);
  EXPECT_EQ(x.exchange_slot2, y.exchange_slot2);
  EXPECT_EQ(x.exchange_slot3, y.exchange_slot3);
  EXPECT_EQ(x.roulette_pending_videos, y.roulette_pending_videos);
  EXPECT_EQ(x.last_connection_date, y.last_connection_date);
  EXPECT_TRUE(x.first_offer_shown);

  EXPECT_EQ(b.program.settings_music, 0);
  EXPECT_EQ(b.program.settings_sounds, 0);
  EXPECT_EQ(b.program.ads, false);
  EXPECT_EQ(b.program.play_time, a.program.play_time);
  EXPECT_EQ(b.program.final_letters, a.program.final_letters);
  EXPECT_EQ(b.program.money_letters, a.program.money_letters);
  EXPECT_EQ(b.program.money_letters_total, a.program.money_letters_total);

  // Written again, the reloaded state gives the same texts.
  const SavedTexts again = PrepareSave(b.state, b.program, At(2026, 5, 1, 8, 0), 0);
  // The others text holds the minute count, so it can match only because both saves are given
  // 8:00. The services text is not compared, as play time moves on with each save.
  EXPECT_EQ(again.moto, saved.moto);
  EXPECT_EQ(again.slot, saved.slot);
  EXPECT_EQ(again.money, saved.money);
  EXPECT_EQ(again.others, saved.others);
}

// The keys of a text, in written order.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  // The condition is <= so that an empty entry after a last bar still counts. In "a:1|b:2" the
  // first bar is at 3 and pos becomes 4; the next search finds none, min gives the length 7, and
  // pos 8 ends the loop. Empty text yields no keys.
  for (std::size_t pos = 0; pos <= text.size() && !text.empty();) {
    const std::size_t bar = std::min(text.find('|', pos), text.size());
    const std::string entry = text.substr(pos, bar - pos);
    // An entry without a colon is kept whole, because find then returns npos and substr takes
    // everything.
    keys.push_back(entry.substr(0, entry.find(':')));
    pos = bar + 1;
  }
  return keys;
}

TEST_F(SavedGameTest, EachTextWritesAndReadsExactlyTheKeysOfItsTable) {
  Game a;
  a.Load({}, At(2026, 5, 1));
  Scramble(a.state, a.program);
  const SavedTexts saved = PrepareSave(a.state, a.program, At(2026, 5, 1, 8, 0), 0.5);
  // Must follow the order of the SavedText enum, whose value indexes both this array and reports
  // below.
  const std::string* texts[kSavedTexts] = {&saved.moto, &saved.slot, &saved.money, &saved.others, &saved.services};
  Game b;
  const ReadReport reports[kSavedTexts] = {
      ReadMotoText(saved.moto, b.state), ReadSlotText(saved.slot, b.state), ReadMoneyText(saved.money, b.program),
      ReadOthersText(saved.others, b.state, b.program, At(2026, 5, 1, 9, 0)), ReadServicesText(saved.services, b.program)};
  for (SavedText text : kAllSavedTexts) {
    const int i = static_cast<int>(text);
    const std::vector<SavedKey>& table = SavedKeys(text);
    std::vector<std::string> names;
    for (const SavedKey& key : table) names.push_back(key.name);
    // The writer writes every key of the table, in its order, and nothing else.
    EXPECT_EQ(KeysOf(*texts[i]), names) << SavedTextKey(text);
    // The reader takes every one of them.
    EXPECT_TRUE(reports[i].Clean()) << SavedTextKey(text);
    // Together with a clean report this rules out an entry that was silently skipped, which would
    // be neither accepted nor rejected.
    EXPECT_EQ(reports[i].accepted, table.size()) << SavedTextKey(text);
    EXPECT_TRUE(CheckSavedText(SavedTextKey(text), *texts[i]).Clean()) << SavedTextKey(text);
    // Each key reads into the field it writes from: a value read alone into
    // a fresh game is written back the same.
    for (const SavedKey& key : table) {
      // The value comes from the scrambled state and goes into a game loaded fresh for this one
      // key, so no other entry can hide a key that reads into one field and writes from another.
      const std::string value = key.Write(a.state, a.program);
      Game c;
      c.Load({}, At(2026, 5, 1));
      SavedTarget target{&c.state, &c.program};
      // Read returns null on success and otherwise the reason for refusing the value. It is an
      // ASSERT because the write-back below means nothing after a refused read.
      ASSERT_EQ(key.Read(value, target), nullptr) << key.name << ":" << value;
      // The minute count is resolved by start-up against the date, not kept as read.
      if (key.name == "TotalMinutes") {
        // After a save total_minutes holds the count that was written, whereas after a load the
        // same field holds the minutes spent away. Reading the key therefore hands the count to
        // the target for the load to work out.
        EXPECT_EQ(target.saved_minute_count, a.state.total_minutes);
        continue;
      }
      EXPECT_EQ(key.Write(c.state, c.program), value) << key.name;
    }
  }
}

TEST_F(SavedGameTest, GuideStepsTheirNamesAndTheirSavedKeysAgree) {
  // The "others" text lists the steps' keys in the enum's order.
  std::vector<std::string> saved;
  for (const SavedKey& key : SavedKeys(SavedText::kOthers))
    if (key.name.rfind("Guide", 0) == 0) saved.push_back(key.name);
  // Checked first and fatally, because the loop below uses every step number as an index into
  // saved. A step added to the enum needs its saved key at the same position.
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(kGuideSteps));
  for (int i = 0; i < kGuideSteps; ++i) {
    const GuideStep step = static_cast<GuideStep>(i);
    EXPECT_EQ(GuideKey(step), saved[i]);
    EXPECT_EQ(GuideStepNamed(GuideStepName(step)), step) << GuideStepName(step);
  }
  // Near misses that must not match: empty text, wrong case, the saved key in place of the step's
  // name, a trailing space and a number past the last one.
  for (const char* other : {"", "store", "Guide", "GuideStore", "Store ", "Meteorology6"})
    EXPECT_FALSE(GuideStepNamed(other).has_value()) << other;
}

// A step's value is read through the entry found the first time: writes
// after that, a step added later and a copy of the state (which must read
// its own map, not the original's) all show.
TEST_F(SavedGameTest, GuideValuesFollowWritesLoadsAndCopies) {
  GameState s;
  s.guide.clear();
  // This read finds nothing, and the miss must not be remembered, or the entry added on the next
  // line would stay hidden.
  EXPECT_EQ(s.GuideValue(GuideStep::kMerge), 0);  // no entry yet
  s.guide[GuideKey(GuideStep::kMerge)] = 1;        // added: the map grows
  EXPECT_EQ(s.GuideValue(GuideStep::kMerge), 1);
  s.guide[GuideKey(GuideStep::kMerge)] = 0;        // set in place
  EXPECT_EQ(s.GuideValue(GuideStep::kMerge), 0);

  GameState loaded;
  EXPECT_EQ(loaded.GuideValue(GuideStep::kInsects), 0);
  loaded.guide[GuideKey(GuideStep::kInsects)] = 1;
  EXPECT_EQ(loaded.GuideValue(GuideStep::kInsects), 1);

  GameState copy = loaded;
  loaded.guide[GuideKey(GuideStep::kInsects)] = 0;
  EXPECT_EQ(copy.GuideValue(GuideStep::kInsects), 1);
  EXPECT_EQ(loaded.GuideValue(GuideStep::kInsects), 0);
  // Assigns over a state that has already looked up a value. What it remembers about its former
  // map must go, or it would still report 1 for a step that the new map does not have.
  copy = s;
  EXPECT_EQ(copy.GuideValue(GuideStep::kInsects), 0);
  EXPECT_EQ(copy.GuideValue(GuideStep::kMerge), 0);
  // Written to the source after the assignment: the copy owns its map and must keep answering 0.
  s.guide[GuideKey(GuideStep::kMerge)] = 1;
  EXPECT_EQ(copy.GuideValue(GuideStep::kMerge), 0);
}

TEST_F(SavedGameTest, EmptyLetterAndMissingDateReadBack) {
  Game g;
  // Emptied first, so that finding the key afterwards proves the read created it. An empty letter
  // is a value, not a missing entry.
  g.state.moto_letter.clear();
  ASSERT_TRUE(ReadMotoText("Moto1Letter:|Moto1Price:300", g.state).Clean());
  ASSERT_TRUE(g.state.moto_letter.count("Moto1Letter"));
  EXPECT_EQ(g.state.moto_letter.at("Moto1Letter"), "");

  // A date is set beforehand so that the empty entry has something to erase. Empty means that
  // there was no connection yet, which is different from an unreadable date.
  g.state.last_connection_date = "01/01/2020";
  ASSERT_TRUE(ReadOthersText("LastConnectionDate:", g.state, g.program, At(2026, 1, 1)).Clean());
  EXPECT_FALSE(g.state.last_connection_date.has_value());
}

// --------------------------------------------------------- damaged texts ----

struct DamageCase {
  // Picks the reader in the loop below: moto, slot, money, others or services.
  const char* key;
  std::string text;
  // Accepted and rejected add up to the number of entries in the text, empty ones included.
  std::size_t accepted;
  std::size_t rejected;
  // Null for a text with nothing to reject, in which case no reason is looked up.
  const char* first_reason;  // substring of the first rejection's reason
  std::function<void(const Game&)> check;
};

TEST_F(SavedGameTest, DamagedTextsLoadValidEntriesAndRejectTheRest) {
  const UtcTime now = At(2026, 6, 1);
  // Rules the rows pin down: a bad entry does not stop those after it; a repeated name keeps its
  // first value, so status 3 and then 4 leaves 3; names match in exact case and without leading
  // zeros. Integers take no exponent while prices do, 1E+02 being 100. A count too large for 32
  // bits is reported as not an integer, but 2000000 as out of range.
  const std::vector<DamageCase> cases = {
      {"moto", "Moto1Status", 0, 1, "without ':'", nullptr},
      {"moto", "Moto1Status:3|garbage|Moto2Status:4", 2, 1, "without ':'",
       [](const Game& g) { EXPECT_EQ(g.state.moto_status.at("Moto2Status"), 4); }},
      {"moto", "Moto1Status:2:9", 0, 1, "more than one", nullptr},
      {"moto", "Moto1Status:x", 0, 1, "not an integer", nullptr},
      {"moto", "Moto1Status:2E0", 0, 1, "not an integer", nullptr},
      {"moto", "Moto1Status:7", 0, 1, "out of range", nullptr},
      {"moto", "Moto1Status:3|Moto1Status:4", 1, 1, "repeated",
       [](const Game& g) { EXPECT_EQ(g.state.moto_status.at("Moto1Status"), 3); }},
      {"moto", "Moto43Status:1|Moto01Status:1|moto1Status:1|Moto1status:1", 0, 4, "unknown name", nullptr},
      {"moto", "Moto1Letter:XYZ|Moto2Letter:k", 0, 2, "not a group name", nullptr},
      {"moto", "Moto1Price:1E+02|Moto2Price:2.5e1", 2, 0, nullptr,
       [](const Game& g) {
         EXPECT_FLOAT_EQ(g.state.moto_price.at("Moto1Price"), 100.0f);
         EXPECT_FLOAT_EQ(g.state.moto_price.at("Moto2Price"), 25.0f);
       }},
      {"moto", "Moto1Price:NaN|Moto2Price:Infinity|Moto3Price:0|Moto4Price:-1|Moto5Price:1000", 0, 5, "not a number",
       nullptr},
      {"moto", "||", 0, 3, "empty entry", nullptr},
      {"slot", "Slot16Status:1|Slot0Status:1|Line11Status:1", 0, 3, "unknown name", nullptr},
      {"slot", "Slot1Moto:Moto43|Slot2Moto:Moto7", 1, 1, "not a model",
       [](const Game& g) { EXPECT_EQ(g.state.slot_moto.at("Slot2Moto"), "Moto7"); }},
      {"slot", "Slot1MotoPercentage:2|Slot1MotoPositionX:1E+08|Slot1MotoPositionY:-0.5", 1, 2, "out of range",
       nullptr},
      {"money", "MoneySaveK:1000|MoneySaveM:-1|MoneySaveB:5", 1, 2, "0..999",
       [](const Game& g) { EXPECT_EQ(g.program.money_letters.Get("B"), 5); }},
      {"money", "MoneySaveK:5|MoneySaveK:6|MoneySaveZZZ:1|MoneySavek:1", 1, 3, "repeated", nullptr},
      {"others", "TotalMinutes:1e3", 0, 1, "not an integer", nullptr},
      {"others", "TotalMinutes:99999999999", 0, 1, "not an integer",
       [](const Game& g) { EXPECT_EQ(g.state.total_minutes, 0); }},
      {"others", "TotalMinutes:2000000", 0, 1, "out of range", nullptr},
      {"others", "ExchangeLine1:yes|SettingsMusic:2|FreeBox:Moto0|EquipmentSpeed10:1|GuideNope:1", 0, 5,
       "not True or False", nullptr},
      {"others", "LevelProgress:1.5|RoulettePendingVideos:4|UnlockMotos:43|ScrewsSave:-3", 0, 4, "out of range",
       nullptr},
      {"others", "VelocityFactor:2|Level:7|LastBuyed:Moto12", 3, 0, nullptr,
       [](const Game& g) {
         EXPECT_FLOAT_EQ(g.state.velocity_factor, 2.0f);
         EXPECT_EQ(g.state.level, 7);
         EXPECT_EQ(g.state.last_buyed, "Moto12");
       }},
      {"services", "PlayTime:-1|Ads:true|Other:1", 0, 3, "out of range",
       [](const Game& g) { EXPECT_TRUE(g.program.ads); }},
      {"services", "PlayTime:1.5E+03|Ads:False", 2, 0, nullptr,
       [](const Game& g) {
         EXPECT_EQ(g.program.play_time, 1500.0);
         EXPECT_FALSE(g.program.ads);
       }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " <" + c.text + ">");
    // Each row gets a new game that is not loaded, so the reader works on a state no other row has
    // touched.
    Game g;
    ReadReport r;
    const std::string key = c.key;
    if (key == "moto") r = ReadMotoText(c.text, g.state);
    if (key == "slot") r = ReadSlotText(c.text, g.state);
    if (key == "money") r = ReadMoneyText(c.text, g.program);
    if (key == "others") r = ReadOthersText(c.text, g.state, g.program, now);
    if (key == "services") r = ReadServicesText(c.text, g.program);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.rejected, c.rejected);
    if (c.first_reason) {
      ASSERT_FALSE(r.rejections.empty());
      EXPECT_NE(r.rejections[0].reason.find(c.first_reason), std::string::npos) << r.rejections[0].reason;
    }
    // Rows without a check hold an empty function, and calling one would throw.
    if (c.check) c.check(g);
  }
}

TEST_F(SavedGameTest, UnreadableDateIsReportedAndBecomesToday) {
  Game g;
  const ReadReport r = ReadOthersText("LastConnectionDate:13/45/2026", g.state, g.program, At(2026, 6, 1));
  ASSERT_EQ(r.rejected, 1u);
  EXPECT_EQ(r.rejections[0].name, "LastConnectionDate");
  const DailyOutcome d = ApplyDailyRules(g.state, At(2026, 6, 1));
  // An unreadable date is kept apart from a missing one. A missing date starts a new day and a
  // damaged one does not, so a broken entry brings no daily reward.
  EXPECT_TRUE(d.date_unreadable);
  EXPECT_FALSE(d.new_day);
  EXPECT_EQ(g.state.last_connection_date, "06/01/2026");
}

TEST_F(SavedGameTest, PartialSlotTextIsFilledWithFreshValues) {
  Game g;
  // Just two entries are given, and each differs from a fresh game, where slot 2 has no model and
  // slot 5 has status 0. All other values, line statuses included, must be filled in around them
  // without overwriting these two.
  g.Load({"", "Slot2Moto:Moto3|Slot5Status:1", "", ""}, At(2026, 6, 1));
  EXPECT_EQ(g.state.slot_moto.at("Slot2Moto"), "Moto3");
  EXPECT_EQ(g.state.slot_status.at("Slot5Status"), 1);
  EXPECT_EQ(g.state.slot_status.at("Slot1Status"), 1);
  EXPECT_EQ(g.state.slot_status.at("Slot6Status"), 0);
  EXPECT_EQ(g.state.slot_moto_percentage.size(), 15u);
  EXPECT_EQ(g.state.line_status.at("Line3Status"), 1);
  EXPECT_EQ(g.state.line_status.at("Line10Status"), 0);
}

TEST_F(SavedGameTest, MoneyTextNeverReordersOrRenamesGroups) {
  Game g;
  const ReadReport r =
      ReadMoneyText("MoneySaveM:5|MoneySaveTotalK:3|MoneySaveK:7|MoneySaveQQ:1|MoneySaveAAA:1", g.program);
  // The one refusal is AAA, since group names end at two letters. MoneySaveTotalK goes to the
  // total and is not taken for a group of the amount called TotalK.
  EXPECT_EQ(r.rejected, 1u);
  EXPECT_EQ(g.program.final_letters, LetterNames::Standard());
  // Looked up by name because the text lists M before K: values must land in the standard order of
  // groups, whatever the order of the entries.
  EXPECT_EQ(g.program.money_letters.Get("K"), 7);
  EXPECT_EQ(g.program.money_letters.Get("M"), 5);
  EXPECT_EQ(g.program.money_letters.Get("QQ"), 1);
  EXPECT_EQ(g.program.money_letters.Get(""), 0);
  EXPECT_EQ(FormatMoney(g.program.money_letters_total), "3.000 K");
  EXPECT_EQ(g.program.money_letters.size(), 682u);
  EXPECT_EQ(g.program.money_persec_letters.size(), 682u);

  // Nothing usable at all: the fresh amounts, as for an empty text.
  Game h;
  // One entry has an unknown group and the other no colon. With nothing accepted, the amount falls
  // back to the starting 20 K instead of being left empty.
  const ReadReport junk = ReadMoneyText("MoneySaveXYZ:1|hello", h.program);
  EXPECT_EQ(junk.rejected, 2u);
  EXPECT_EQ(FormatMoney(h.program.money_letters), "20.000 K");
  EXPECT_EQ(h.program.final_letters, LetterNames::Standard());
}

TEST_F(SavedGameTest, HugeDamagedTextIsReadWholeAndLoggedBriefly) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "junk" + std::to_string(i) + "|";
  text += "Moto2Status:1|";
  text += std::string(1 << 20, 'x');  // one entry of a megabyte
  text += ":1|Moto3Status:" + std::string(1 << 20, '9');
  Game g;
  const ReadReport r = ReadMotoText(text, g.state);
  EXPECT_EQ(r.accepted, 1u);
  // The 100000 junk entries have no colon, the megabyte of x is an unknown name, and Moto3Status
  // has a megabyte of digits that fits no integer: 100002. The valid entry among them must still
  // be read.
  EXPECT_EQ(r.rejected, 100002u);
  // The count goes on while the kept details stop at a fixed number, so a badly damaged text
  // cannot fill memory or the log.
  EXPECT_EQ(r.rejections.size(), ReadReport::kKeptRejections);
  EXPECT_EQ(g.state.moto_status.at("Moto2Status"), 1);

  const auto lines = ReadReportLines("moto", r);
  // Indexes 0 to 19 each describe one rejection, and index 20 closes with the full count.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_NE(lines[0].find("\"junk0\""), std::string::npos);
  EXPECT_NE(lines[20].find("100002 in all"), std::string::npos);
  for (const auto& line : lines) EXPECT_LT(line.size(), 200u);

  // Drops whatever was logged before, so that the count below covers this one call.
  ClearLogCapture();
  LogReadReport("moto", r);
  EXPECT_EQ(LogCount("saved text \"moto\""), 21u);
}

// ------------------------------------------------------------ correction ----

TEST_F(SavedGameTest, CorrectionByHighestUnlockedModel) {
  // Valid boxes that differ from those of the correction rows used below, so the result shows
  // whether the saved boxes or a row won.
  const std::string boxes = "FreeBox:Moto5|RewardedBox:Moto6|MoneyBox:Moto7";
  struct Case {
    std::string moto;
    bool corrected;
    const char* free_box;
    const char* rewarded_box;
    const char* money_box;
  };
  const std::vector<Case> cases = {
      // Moto23 is the last saved model that is not 0: its row beats the save.
      {"Moto1Status:2|Moto23Status:1|Moto30Status:0", true, "Moto12", "Moto16", "Moto21"},
      // No row for Moto10: the saved boxes apply.
      {"Moto1Status:2|Moto10Status:2", false, "Moto5", "Moto6", "Moto7"},
      // Models filled from the catalogue do not count.
      {"Moto1Status:0", false, "Moto5", "Moto6", "Moto7"},
      {"Moto28Status:1", true, "Moto15", "Moto19", "Moto25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moto);
    Game g;
    const LoadOutcome out = g.Load({c.moto, "", "", boxes}, At(2026, 6, 1));
    EXPECT_EQ(out.corrected, c.corrected);
    EXPECT_EQ(g.state.free_box, c.free_box);
    EXPECT_EQ(g.state.rewarded_box, c.rewarded_box);
    EXPECT_EQ(g.state.money_box, c.money_box);
  }

  Game g;
  g.Load({"Moto23Status:1|Moto19Status:3", "", "", ""}, At(2026, 6, 1));
  // The Moto23 row sets model statuses too. Apart from Moto23 these models are absent from the
  // save, and a fresh game would leave them at 0.
  const std::pair<const char*, int> statuses[] = {{"Moto23", 1}, {"Moto20", 1}, {"Moto17", 2},
                                                  {"Moto16", 2}, {"Moto18", 3}, {"Moto21", 4}};
  for (const auto& [model, status] : statuses)
    EXPECT_EQ(g.state.moto_status.at(std::string(model) + "Status"), status) << model;
  // Moto19 is the one saved with status 3. The correction gives Moto18 that status as well, so
  // choosing after it could name a different model.
  EXPECT_EQ(g.state.video_moto, "Moto19");  // set before the correction, from the save
}

TEST_F(SavedGameTest, NinthUpgradeFactorsMoveFromOldValue) {
  struct Case {
    const char* others;
    float velocity;
    float earning;
  };
  // A factor moves only when its ninth upgrade is saved as 1 and the value is exactly the old 1.9:
  // velocity then becomes 1.5 and earning 2.5. The last row shows that the match has no tolerance,
  // as 1.9000001 reads as the next float above 1.9 and stays unchanged.
  const Case cases[] = {
      {"EquipmentSpeed9:1|VelocityFactor:1.9", 1.5f, 1.0f},
      {"EquipmentSpeed9:0|VelocityFactor:1.9", 1.9f, 1.0f},
      {"EquipmentSpeed9:1|VelocityFactor:1.8", 1.8f, 1.0f},
      {"VelocityFactor:1.9", 1.9f, 1.0f},
      {"EquipmentEarning9:1|EarningFactor:1.9", 1.0f, 2.5f},
      {"EquipmentEarning9:1|EarningFactor:1.9000001", 1.0f, 1.9000001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.others);
    Game g;
    g.Load({"", "", "", c.others}, At(2026, 6, 1));
    EXPECT_FLOAT_EQ(g.state.velocity_factor, c.velocity);
    EXPECT_FLOAT_EQ(g.state.earning_factor, c.earning);
  }
}

// --------------------------------------------------------- minute counts ----

// The saved last connection date carries the year the minute count lacks:
// it tells a long absence from a clock moved back.
TEST_F(SavedGameTest, TheLastConnectionDateTellsALongAbsenceFromAClockMovedBack) {
  struct Case {
    const char* what;
    UtcTime saved;
    // The date stored next to the minute count, or nothing if the save had none. It may be older
    // than the save itself.
    std::optional<CivilDate> last;
    UtcTime start;
    int minutes;
  };
  // The months-away rows count real days: from 1 June to 1 January is 30 + 31 + 31 + 30 + 31 + 30
  // + 31 = 214, and each day is 1440 minutes. Whenever the start lies before the save the answer
  // is 0, never a negative number.
  const Case cases[] = {
      {"three hours", At(2026, 6, 1, 9), CivilDate{2026, 6, 1}, At(2026, 6, 1, 12), 180},
      {"a day", At(2026, 6, 1, 9), CivilDate{2026, 6, 1}, At(2026, 6, 2, 9), 1440},
      {"7 months away", At(2026, 6, 1), CivilDate{2026, 6, 1}, At(2027, 1, 1), 214 * 1440},
      {"9 months away", At(2026, 6, 1), CivilDate{2026, 6, 1}, At(2027, 3, 1), 273 * 1440},
      {"11 months away", At(2026, 6, 1), CivilDate{2026, 6, 1}, At(2027, 5, 1), 334 * 1440},
      {"clock a day back", At(2026, 6, 2, 9), CivilDate{2026, 6, 2}, At(2026, 6, 1, 9), 0},
      {"clock hours back, same day", At(2026, 6, 2, 20), CivilDate{2026, 6, 2}, At(2026, 6, 2, 8), 0},
      {"clock 8 months back", At(2026, 10, 1), CivilDate{2026, 10, 1}, At(2026, 2, 1), 0},
      {"clock back over new year", At(2027, 1, 2), CivilDate{2027, 1, 2}, At(2026, 12, 30), 0},
      // Starts without a connection keep an old date; the save is later.
      {"date older than the save", At(2026, 6, 1, 10), CivilDate{2026, 3, 1}, At(2026, 6, 1, 12), 120},
      // A save that never had a date reads as before.
      {"no date", At(2026, 6, 1, 9), std::nullopt, At(2026, 6, 1, 12), 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reduces the moment to the count that a save holds, which loses the year. The resolver has to
    // recover it from the date and the start time.
    const int count = SaveMinuteCount(c.saved);
    const SaveMoment m = ResolveSaveMoment(count, c.last, c.start);
    EXPECT_EQ(m.minutes_since, c.minutes);
    if (c.last) {
      ASSERT_TRUE(m.recorded_minute);
      // The resolved moment is in whole minutes since the epoch, year included. It must equal the
      // time of the save even in the row whose date is three months older.
      EXPECT_EQ(*m.recorded_minute, floor<minutes>(c.saved.time_since_epoch()).count());
    }
  }
  // Without a date, 6 to 12 months away still looks like a clock moved back
  // (the count alone cannot tell): as before this date was read.
  EXPECT_EQ(ResolveSaveMoment(SaveMinuteCount(At(2026, 6, 1)), std::nullopt, At(2027, 3, 1)).minutes_since,
            MinutesSinceSave(SaveMinuteCount(At(2026, 6, 1)), At(2027, 3, 1)));
}

// A start with the clock moved back, then one with the clock set right: the
// save keeps the later moment and the later date, so nothing pays twice.
TEST_F(SavedGameTest, ClockBackThenForwardCountsNoTimeAwayTwice) {
  Game a;
  a.Load({}, At(2026, 6, 2, 9));
  // Set by hand, because a load does not apply the daily rules and leaves a fresh game without a
  // date.
  a.state.last_connection_date = "06/02/2026";
  const SavedTexts first = PrepareSave(a.state, a.program, At(2026, 6, 2, 9), 1);

  Game back;  // the clock a day behind
  back.program.play_time = a.program.play_time;
  back.Load(FromSave(first), At(2026, 6, 1, 9, 30));
  // The load is at 9:30 on 1 June and the save at 9:00 on 2 June, so the clock is behind and no
  // time counts as missed.
  EXPECT_EQ(back.state.total_minutes, 0);
  const DailyOutcome back_day = ApplyDailyRules(back.state, At(2026, 6, 1, 9, 30));
  EXPECT_FALSE(back_day.new_day);
  EXPECT_EQ(back.state.last_connection_date, "06/02/2026");
  // The clock says 1 June 10:00, but the text must still carry 2 June 9:00, the later of the two
  // moments.
  const SavedTexts second = PrepareSave(back.state, back.program, At(2026, 6, 1, 10), 1);
  EXPECT_NE(second.others.find("|TotalMinutes:" + std::to_string(SaveMinuteCount(At(2026, 6, 2, 9))) + "|"),
            std::string::npos);
  EXPECT_NE(second.others.find("|LastConnectionDate:06/02/2026|"), std::string::npos);

  Game right;  // the clock right again, half an hour after the first save
  right.program.play_time = back.program.play_time;
  right.Load(FromSave(second), At(2026, 6, 2, 9, 30));
  // Counted from 2 June 9:00 to 9:30. Had the second save stored its own clock, 1 June 10:00, this
  // would be 23.5 hours, or 1410 minutes, paid for time already counted.
  EXPECT_EQ(right.state.total_minutes, 30);
  EXPECT_FALSE(ApplyDailyRules(right.state, At(2026, 6, 2, 9, 30)).new_day);
}

TEST_F(SavedGameTest, MinutesSinceSaveAcrossYears) {
  struct Case {
    UtcTime save;
    UtcTime start;
    int minutes;
  };
  // The count has no year, so a save that seems to lie ahead is either a clock moved back, giving
  // 0, or last year's. Traced for November against February 2027: the save is 273 days ahead, more
  // than half a year, so it is read as a year earlier and 365 - 273 = 92 days have passed.
  const Case cases[] = {
      {At(2025, 12, 31, 23, 50), At(2026, 1, 1, 0, 10), 20},
      {At(2024, 12, 31, 23, 59), At(2025, 1, 1, 0, 1), 2},  // leap year before the change
      {At(2026, 3, 1, 10, 0), At(2026, 3, 1, 12, 30), 150},
      {At(2026, 3, 1, 10, 0), At(2026, 3, 1, 10, 0), 0},
      {At(2025, 9, 1, 0, 0), At(2026, 2, 1, 0, 0), 153 * 24 * 60},
      // The clock went back since the save: nothing was missed.
      {At(2026, 3, 1, 12, 5), At(2026, 3, 1, 12, 0), 0},
      {At(2026, 1, 1, 0, 10), At(2025, 12, 31, 23, 50), 0},  // back across the change of year
      {At(2026, 8, 1), At(2026, 2, 1), 0},                    // 181 days back
      // Further ahead than half a year reads as a save from the year before.
      {At(2027, 11, 1), At(2027, 2, 1), 92 * 24 * 60},
      // At the limit: less than half a year ahead is a clock moved back; from
      // exactly half a year on, the year before's reading (365 days less) wins.
      {At(2027, 2, 1) + minutes(kClockBackMinutes - 1), At(2027, 2, 1), 0},
      {At(2027, 2, 1) + minutes(kClockBackMinutes), At(2027, 2, 1), 365 * 24 * 60 - kClockBackMinutes},
      {At(2027, 2, 1) + minutes(kClockBackMinutes + 1), At(2027, 2, 1), 365 * 24 * 60 - kClockBackMinutes - 1},
      // The count has no year, so of two readings a year apart the nearer wins:
      // a save 364 days old reads as a clock moved back by 2 days.
      {At(2025, 6, 1, 0, 0), At(2026, 5, 31, 0, 0), 0},
  };
  for (const Case& c : cases) {
    const int saved = SaveMinuteCount(c.save);
    EXPECT_EQ(MinutesSinceSave(saved, c.start), c.minutes) << saved;
  }
  // Midnight on 1 January 2026 is 525600 and not 0. That is why a small count such as 1000, tried
  // further down, matches no date near the start time and gives 0.
  EXPECT_EQ(SaveMinuteCount(At(2026, 1, 1, 0, 0)), 365 * 24 * 60);

  // A save more than a year old: never negative, never more than the truth.
  const int old = MinutesSinceSave(SaveMinuteCount(At(2023, 6, 1)), At(2026, 9, 5));
  // Whole years are lost in the count, so the exact span cannot come back and two bounds are
  // checked instead: more than 120 minutes, which is also the cap of the offline bonus, and no
  // more than the true time between the dates.
  EXPECT_GT(old, 120);
  EXPECT_LE(old, (sys_days{year{2026} / 9 / 5} - sys_days{year{2023} / 6 / 1}).count() * 1440);

  // Values no year fits.
  EXPECT_EQ(MinutesSinceSave(-5, At(2026, 3, 1)), 0);
  EXPECT_EQ(MinutesSinceSave(1000, At(2026, 3, 1)), 0);
  EXPECT_EQ(MinutesSinceSave(2147483647, At(2026, 3, 1)), 0);

  // Through the reader: a saved count equal to now gives 0 and no bonus.
  Game g;
  const UtcTime now = At(2026, 8, 8, 8, 8);
  ReadOthersText("TotalMinutes:" + std::to_string(SaveMinuteCount(now)), g.state, g.program, now);
  EXPECT_EQ(g.state.total_minutes, 0);
  // No time away means no bonus at all, not a bonus of 0 minutes.
  EXPECT_FALSE(OfflineBonusMinutes(g.state, true).has_value());
}

TEST_F(SavedGameTest, OfflineBonusMinutes) {
  struct Case {
    int minutes;
    bool airplane;
    bool running;
    std::optional<int> bonus;
  };
  // The bonus begins at 6 minutes, with 5 still giving none, and is capped, so 500 minutes pay
  // 120. Without anything running, or when started in airplane mode, there is none however long
  // the absence.
  const Case cases[] = {{6, false, true, 6},  {5, false, true, std::nullopt}, {500, false, true, 120},
                        {60, false, false, std::nullopt}, {60, true, true, std::nullopt}};
  for (const Case& c : cases) {
    GameState s;
    s.total_minutes = c.minutes;
    s.airplane_started = c.airplane;
    EXPECT_EQ(OfflineBonusMinutes(s, c.running), c.bonus) << c.minutes;
  }
}

// ------------------------------------------------------------ daily rules ----

TEST_F(SavedGameTest, DailyRules) {
  struct Case {
    const char* what;
    std::optional<std::string> last;
    bool airplane;
    std::array<int, 7> days;
    bool new_day;
    // The day whose reward becomes ready, or empty text when none does.
    const char* granted;
    int roulette;
    std::optional<std::string> date_after;
  };
  const std::array<int, 7> none{};
  // A new day sets the roulette videos back to 3 and makes the first day with status 0 ready: {2,
  // 1, 0, ...} grants Day3. Offline, the videos are still reset but no day is granted and the date
  // stays as it was, so a later start with a connection still sees a new day.
  const Case cases[] = {
      {"same day", "03/10/2026", false, none, false, "", 1, "03/10/2026"},
      {"next day", "03/09/2026", false, none, true, "Day1", 3, "03/10/2026"},
      {"first unreached day", "3/9/2026", false, {2, 1, 0, 0, 0, 0, 0}, true, "Day3", 3, "03/10/2026"},
      {"every day reached", "03/09/2026", false, {2, 2, 2, 2, 2, 2, 1}, true, "", 3, "03/10/2026"},
      {"never connected", std::nullopt, false, none, true, "Day1", 3, "03/10/2026"},
      {"unreadable date", "garbage", false, none, false, "", 1, "03/10/2026"},
      {"offline next day", "03/09/2026", true, none, true, "", 3, "03/09/2026"},
      {"offline never connected", std::nullopt, true, none, true, "", 3, std::nullopt},
      // The clock is behind the last start: the later date stays, so setting
      // the clock right again makes no second new day.
      {"date in the future", "04/01/2026", false, none, false, "", 1, "04/01/2026"},
      {"year change", "12/31/2025", false, none, true, "Day1", 3, "03/10/2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameState s;
    s.last_connection_date = c.last;
    s.airplane_started = c.airplane;
    s.roulette_pending_videos = 1;
    for (int i = 0; i < 7; ++i) s.fidelity_reward_status[FidelityKey(s.list_fidelitydays[i])] = c.days[i];
    // One minute before midnight, so "same day" holds by the calendar date and not by the hours
    // that have passed.
    const DailyOutcome d = ApplyDailyRules(s, At(2026, 3, 10, 23, 59));
    EXPECT_EQ(d.new_day, c.new_day);
    EXPECT_EQ(d.granted_day, c.granted);
    EXPECT_EQ(s.roulette_pending_videos, c.roulette);
    EXPECT_EQ(s.last_connection_date, c.date_after);
    int ready = 0;
    for (const auto& [key, status] : s.fidelity_reward_status) ready += status == 1;
    // Days already at status 1 must stay ready, and the granted one adds exactly one: {2, 1, 0,
    // ...} goes from one ready day to two. No grant leaves the number unchanged.
    EXPECT_EQ(ready, std::count(c.days.begin(), c.days.end(), 1) + (*c.granted ? 1 : 0));
  }
}

TEST_F(SavedGameTest, ShortDates) {
  EXPECT_EQ(ShortDateText({2026, 12, 17}), "12/17/2026");
  EXPECT_EQ(ShortDateText({2026, 1, 5}), "01/05/2026");
  EXPECT_EQ(ParseShortDate("1/5/2026"), (CivilDate{2026, 1, 5}));
  // Refused are dates that do not exist, two-digit or five-digit years, other separators, a
  // three-digit month and trailing characters. Single digits for month and day are fine, as the
  // line above shows.
  for (const char* bad : {"", "02/30/2026", "13/01/2026", "12/17/26", "12-17-2026", "12/17/2026 ", "a/b/c",
                          "012/17/2026", "12/17/20260"})
    EXPECT_FALSE(ParseShortDate(bad).has_value()) << bad;
  EXPECT_TRUE(ParseShortDate("02/29/2024").has_value());
}

// ------------------------------------------------------ choice of texts ----

TEST_F(SavedGameTest, ChoiceBetweenMemoryCopyAndStore) {
  // Upper case marks the store and lower case the memory copy, so one letter in the result tells
  // where a text came from.
  const StoreTexts store{"M", "S", "Y", "O"};
  const std::string copy = "m#s#y#o#PlayTime:100|Ads:True";
  struct Case {
    std::string copy;
    double play_time;
    SavedTextSource source;
    const char* moto;
    const char* log;
  };
  // The copy wins only if its PlayTime is greater than the program's: 100 beats 50, but equal
  // values go to the store. A copy needs exactly five parts and a readable PlayTime, otherwise the
  // store is used as if there were no copy.
  const Case cases[] = {
      {"", 0, SavedTextSource::kStore, "M", "get local save data"},
      {copy, 100, SavedTextSource::kStoreNewer, "M", "get local save data 2"},
      {copy, 150, SavedTextSource::kStoreNewer, "M", "get local save data 2"},
      {copy, 50, SavedTextSource::kMemoryCopy, "m", "get cloud save data"},
      // A copy that cannot be trusted falls back to the store, not to nothing.
      {"m#s#y#o#Ads:True", 0, SavedTextSource::kStore, "M", "get local save data"},
      {"m#s#y#o#PlayTime:abc", 0, SavedTextSource::kStore, "M", "get local save data"},
      {"m#s#PlayTime:100", 0, SavedTextSource::kStore, "M", "get local save data"},
      {"m#s#y#o#PlayTime:100#x", 0, SavedTextSource::kStore, "M", "get local save data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy + " / " + std::to_string(c.play_time));
    const SavedTextChoice choice = ChooseSavedTexts(c.copy, c.play_time, store);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.texts.moto, c.moto);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(choice.log.empty());
    EXPECT_EQ(choice.log.back(), c.log);
  }
  const SavedTextChoice mem = ChooseSavedTexts(copy, 0, store);
  EXPECT_EQ(mem.texts.slot, "s");
  EXPECT_EQ(mem.texts.money, "y");
  EXPECT_EQ(mem.texts.others, "o");
}

TEST_F(SavedGameTest, RestartReloadsFromTheMemoryCopyWhenItIsNewer) {
  Game a;
  a.Load({}, At(2026, 6, 1));
  a.state.guide["GuideWelcome"] = 1;
  a.state.screws_save = 55;
  // The returned texts are not needed. The call is made for the joined copy that it leaves in
  // playerpref_data, with a PlayTime of 0 + 10.
  PrepareSave(a.state, a.program, At(2026, 6, 1), 10);

  Game b;
  b.program.playerpref_data = a.program.playerpref_data;
  b.program.play_time = 5;  // behind the copy's PlayTime of 10
  // The store is empty, so 55 screws can come from nowhere but the copy. The save was at 12:00 and
  // this load is at 12:03, which gives the 3 minutes checked below.
  const LoadOutcome out = b.Load({"", "", "", ""}, At(2026, 6, 1, 12, 3));
  EXPECT_EQ(out.choice.source, SavedTextSource::kMemoryCopy);
  EXPECT_EQ(b.state.screws_save, 55);
  EXPECT_EQ(b.state.total_minutes, 3);
}

}  // namespace
}  // namespace motos

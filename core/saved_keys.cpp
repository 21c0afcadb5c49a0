/*
 * Builds one table per saved text, each row tying an entry name to a read step and a write step,
 * and for rows backed by keyed maps also to a step that inserts a missing key's fresh value. A
 * read step parses a value, checks it, stores it through the SavedTarget and returns nullptr, or
 * returns a short reason for refusing it. The rows hold member pointers and indexes instead of a
 * particular state, so one set of tables serves whatever GameState and ProgramState the caller
 * passes. The tables are built together on the first lookup and shared from then on.
 */
#include "core/saved_keys.h"

#include <utility>

#include "core/catalogue.h"
#include "core/number_text.h"
#include "core/saved_game.h"

namespace motos {
namespace {

// World coordinates of the track lie within a few units of the origin.
constexpr float kMaxPosition = 1000.0f;
constexpr int kMaxInt = 2147483647;
constexpr float kMaxFactor = 1000.0f;
// Just under the largest finite float, so an infinite value fails the range check.
constexpr float kMaxFloat = 3.4e38f;

using Read = decltype(SavedKey::read);
using Write = decltype(SavedKey::write);

// ------------------------------------------------------ value parsers ----

const char* ReadInt(std::string_view v, int& field, int lo, int hi) {
  // The field is written last, after both checks, so a refused value leaves what was there before.
  // The other value parsers below keep the same order.
  const auto x = ParseInt32(v);
  if (!x) return "not an integer";
  if (*x < lo || *x > hi) return "integer out of range";
  field = *x;
  return nullptr;
}

const char* ReadFloat(std::string_view v, float& field, float lo, float hi) {
  const auto x = ParseFloat(v);
  if (!x) return "not a number";
  // Written as a negated "inside the range" test because comparisons with NaN are false: a NaN is
  // refused here, while "below lo or above hi" would let it through.
  if (!(*x >= lo && *x <= hi)) return "number out of range";
  field = *x;
  return nullptr;
}

// The fields read this way are running totals and seconds, hence no negative values. The fixed
// upper bound also refuses infinity.
const char* ReadDouble(std::string_view v, double& field) {
  const auto x = ParseDouble(v);
  if (!x) return "not a number";
  // Kept below the largest double so its 15-digit text reads back.
  if (!(*x >= 0 && *x <= 1e300)) return "number out of range";
  field = *x;
  return nullptr;
}

const char* ReadBool(std::string_view v, bool& field) {
  const auto x = ParseBool(v);
  if (!x) return "not True or False";
  field = *x;
  return nullptr;
}

// MotoNumber answers 0 for a text that names no model. The name itself is stored, not the number.
const char* ReadModel(std::string_view v, std::string& field) {
  if (MotoNumber(v) == 0) return "not a model name";
  field = std::string(v);
  return nullptr;
}

// Built on the first call and kept for the life of the program, so the letter check and the money
// table use the same list and references to it stay valid.
const LetterNames& StandardNames() {
  static const LetterNames names = LetterNames::Standard();
  return names;
}

// ------------------------------------------------ entries of keyed maps ----

// One entry of a keyed map of the game state; a key the map lacks is
// written with its fresh value, so a text always reads back whole.
template <class T>
using StateMap = KeyedMap<T> GameState::*;

// These overloads give int and float one spelling, so that ValueInMap can be written once and the
// type of the value picks the parser and the formatter.
const char* ReadValue(std::string_view v, int& x, int lo, int hi) { return ReadInt(v, x, lo, hi); }
const char* ReadValue(std::string_view v, float& x, float lo, float hi) { return ReadFloat(v, x, lo, hi); }
std::string ValueText(int x) { return IntToText(x); }
std::string ValueText(float x) { return FloatToText(x); }

// Makes the row for one key of an int or float map. The limits apply to reading alone; writing and
// filling use the fresh value as given, so it has to lie within lo..hi or a written default would
// be refused when read back.
template <class T>
SavedKey ValueInMap(std::string name, StateMap<T> map, T lo, T hi, T fresh) {
  return {std::move(name),
          [map, lo, hi](const std::string& key, std::string_view v, SavedTarget& t) {
            // Parsed into a local first, because indexing the map creates the key: a refused value
            // must not leave a zero entry behind that would later pass for a loaded one.
            T x{};
            if (const char* why = ReadValue(v, x, lo, hi)) return why;
            (t.state->*map)[key] = x;
            // The cast is needed because the lambda has no declared return type: both returns must
            // deduce const char*, and a bare nullptr would have a type of its own.
            return static_cast<const char*>(nullptr);
          },
          [map, fresh](const std::string& key, const GameState& s, const ProgramState&) {
            // Looks the key up without inserting it, since the state is const here. The fill step
            // below uses try_emplace, which leaves a value already present untouched.
            return ValueText(ValueOr(s.*map, key, fresh));
          },
          [map, fresh](const std::string& key, GameState& s) { (s.*map).try_emplace(key, fresh); }};
}

SavedKey IntInMap(std::string name, StateMap<int> map, int lo, int hi, int fresh) {
  return ValueInMap<int>(std::move(name), map, lo, hi, fresh);
}

SavedKey FloatInMap(std::string name, StateMap<float> map, float lo, float hi, float fresh) {
  return ValueInMap<float>(std::move(name), map, lo, hi, fresh);
}

// ------------------------------------------------------------- tables ----

std::vector<SavedKey> MotoKeys() {
  std::vector<SavedKey> t;
  const auto catalogue = MotoCatalogue();
  for (int n = 1; n <= kMotoModels; ++n) {
    // Models count from 1 and the catalogue from 0. Each model adds three rows: status, letter and
    // price.
    const MotoCatalogueEntry& e = catalogue[n - 1];
    t.push_back(IntInMap(MotoKey(n, "Status"), &GameState::moto_status, 0, kMaxMotoStatus, e.status));
    // The catalogue's letters are literals that outlive the table.
    const std::string_view fresh = e.letter;
    t.push_back({MotoKey(n, "Letter"),
                 [](const std::string& key, std::string_view v, SavedTarget& tg) -> const char* {
                   // A price letter has to be one of the standard group names, the same list that
                   // names the money groups.
                   if (!StandardNames().Contains(v)) return "not a group name";
                   tg.state->moto_letter[key] = std::string(v);
                   return nullptr;
                 },
                 [fresh](const std::string& key, const GameState& s, const ProgramState&) {
                   // The catalogue letter is copied into a string here so that the fallback has
                   // the same type as the map's values.
                   return ValueOr(s.moto_letter, key, std::string(fresh));
                 },
                 [fresh](const std::string& key, GameState& s) { s.moto_letter.try_emplace(key, fresh); }});
    // A price below 1 of its group only arises on display; the stored,
    // undiscounted price moves to the next group at 1000.
    t.push_back(FloatInMap(MotoKey(n, "Price"), &GameState::moto_price, 1e-3f, 999.9999f,
                           ParseFloat(e.price).value_or(1.0f)));
  }
  return t;
}

std::vector<SavedKey> SlotKeys() {
  std::vector<SavedKey> t;
  for (int n = 1; n <= ProgramState::max_slots; ++n) {
    // The first min_slots slots start open (1) and the rest closed (0). Lines follow the same rule
    // with min_lines.
    t.push_back(IntInMap(SlotKey(n, "Status"), &GameState::slot_status, 0, 1, n <= ProgramState::min_slots ? 1 : 0));
    t.push_back({SlotKey(n, "Moto"),
                 [](const std::string& key, std::string_view v, SavedTarget& tg) -> const char* {
                   // An empty value is valid and is also the fresh value: the slot holds no model.
                   // It has to be let through before MotoNumber is asked, or an empty slot could
                   // be reported as damaged.
                   if (!v.empty() && MotoNumber(v) == 0) return "not a model name";
                   tg.state->slot_moto[key] = std::string(v);
                   return nullptr;
                 },
                 [](const std::string& key, const GameState& s, const ProgramState&) {
                   return ValueOr(s.slot_moto, key, std::string());
                 },
                 [](const std::string& key, GameState& s) { s.slot_moto.try_emplace(key); }});
    t.push_back(IntInMap(SlotKey(n, "MotoRunning"), &GameState::slot_moto_running, 0, 1, 0));
    // The four coordinates differ only in name and map, so they share one range, -1000 to 1000,
    // and the fresh value 0.
    const std::pair<const char*, StateMap<float>> places[] = {
        {"MotoPositionX", &GameState::slot_moto_position_x},
        {"MotoPositionY", &GameState::slot_moto_position_y},
        {"MotoTargetPositionX", &GameState::slot_moto_target_position_x},
        {"MotoTargetPositionY", &GameState::slot_moto_target_position_y}};
    for (const auto& [field, map] : places)
      t.push_back(FloatInMap(SlotKey(n, field), map, -kMaxPosition, kMaxPosition, 0.0f));
    t.push_back(FloatInMap(SlotKey(n, "MotoPercentage"), &GameState::slot_moto_percentage, 0.0f, 1.0f, 0.0f));
  }
  for (int n = 1; n <= ProgramState::max_lines; ++n)
    t.push_back(IntInMap(LineKey(n), &GameState::line_status, 0, 1, n <= ProgramState::min_lines ? 1 : 0));
  return t;
}

// The amount's groups in the standard name order: first the balance, then
// the lifetime total.
std::vector<SavedKey> MoneyKeys() {
  std::vector<SavedKey> t;
  const LetterNames& names = StandardNames();
  // Both amounts have the same layout, so one loop builds their rows through a member pointer.
  // With 682 standard names that makes 1,364 rows, the first 682 for the balance.
  for (LetterMoney ProgramState::*amount : {&ProgramState::money_letters, &ProgramState::money_letters_total}) {
    const char* prefix = amount == &ProgramState::money_letters ? "MoneySave" : "MoneySaveTotal";
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The row remembers its group's index, so reading or writing a group needs no search by
      // name.
      t.push_back({prefix + names.NameAt(i),
                   [amount, i](const std::string&, std::string_view v, SavedTarget& tg) -> const char* {
                     // Plain digits, as the writer writes a group: no sign.
                     if (v.empty()) return "not an integer";
                     // Must follow the empty test, since front() on an empty view is undefined.
                     // The range check below could not replace it: a signed zero has the value 0
                     // and would fit 0..999.
                     if (v.front() == '+' || v.front() == '-') return "a group is written without a sign";
                     const auto x = ParseInt32(v);
                     if (!x) return "not an integer";
                     // A group holds three decimal digits. 1000 is refused, not carried: that
                     // amount is written as 1 in the next group.
                     if (*x < 0 || *x > 999) return "group out of 0..999";
                     (tg.program->*amount).SetGroupAt(i, *x);
                     return nullptr;
                   },
                   [amount, i](const std::string&, const GameState&, const ProgramState& p) {
                     return IntToText((p.*amount).GroupAt(i));
                   }});
    }
  }
  return t;
}

std::vector<SavedKey> OthersKeys() {
  std::vector<SavedKey> t;
  // Rows added through this helper are plain fields, which exist in every state, so they get no
  // fill step; the keyed lists at the end of the table do.
  auto add = [&](const char* name, Read read, Write write) { t.push_back({name, std::move(read), std::move(write)}); };
  auto add_float = [&](const char* name, float GameState::*field, float lo, float hi) {
    // The member pointer and limits are captured by value because the row outlives this function
    // and its helpers.
    add(name, [field, lo, hi](const std::string&, std::string_view v, SavedTarget& tg) { return ReadFloat(v, tg.state->*field, lo, hi); },
        [field](const std::string&, const GameState& s, const ProgramState&) { return FloatToText(s.*field); });
  };
  auto add_double = [&](const char* name, double GameState::*field) {
    add(name, [field](const std::string&, std::string_view v, SavedTarget& tg) { return ReadDouble(v, tg.state->*field); },
        [field](const std::string&, const GameState& s, const ProgramState&) { return DoubleToText(s.*field); });
  };
  auto add_int = [&](const char* name, int GameState::*field, int lo, int hi) {
    add(name, [field, lo, hi](const std::string&, std::string_view v, SavedTarget& tg) { return ReadInt(v, tg.state->*field, lo, hi); },
        [field](const std::string&, const GameState& s, const ProgramState&) { return IntToText(s.*field); });
  };
  auto add_bool = [&](const char* name, bool GameState::*field) {
    add(name, [field](const std::string&, std::string_view v, SavedTarget& tg) { return ReadBool(v, tg.state->*field); },
        [field](const std::string&, const GameState& s, const ProgramState&) { return std::string(BoolToText(s.*field)); });
  };
  auto add_model = [&](const char* name, std::string GameState::*field, bool only_over_default) {
    add(name,
        [field, only_over_default](const std::string&, std::string_view v, SavedTarget& tg) -> const char* {
          std::string model;
          // The name is checked before the default test, so a bad name is reported even when the
          // value would not be used. With the flag set, a field at "Moto1" takes a saved "Moto3",
          // while a field already at "Moto5" keeps it and the entry still counts as accepted.
          if (const char* why = ReadModel(v, model)) return why;
          // Start-up's correction may have set the box models already; those win.
          if (!only_over_default || tg.state->*field == "Moto1") tg.state->*field = model;
          return nullptr;
        },
        [field](const std::string&, const GameState& s, const ProgramState&) { return s.*field; });
  };
  // Settings belong to ProgramState, unlike the other fields of this text, and are ints limited to
  // 0 or 1.
  auto add_setting = [&](const char* name, int ProgramState::*field) {
    add(name, [field](const std::string&, std::string_view v, SavedTarget& tg) { return ReadInt(v, tg.program->*field, 0, 1); },
        [field](const std::string&, const GameState&, const ProgramState& p) { return IntToText(p.*field); });
  };
  // The lower limit keeps the factors above zero: a saved 0 or negative factor is refused and the
  // field keeps its value.
  add_float("VelocityFactor", &GameState::velocity_factor, 1e-6f, kMaxFactor);
  add_float("EarningFactor", &GameState::earning_factor, 1e-6f, kMaxFactor);
  add_float("DiscountFactor", &GameState::discount_factor, 1e-6f, kMaxFactor);
  // Written as minutes since the year before's start; read back as minutes
  // away once the last connection date is read too (ReadOthersText).
  add("TotalMinutes",
      [](const std::string&, std::string_view v, SavedTarget& tg) -> const char* {
        // The count goes to the target, not to total_minutes, so the order of this entry and the
        // date in the text does not matter. The largest accepted value is 2 * 366 * 24 * 60 - 1 =
        // 1,054,079. The write step emits total_minutes as it stands, so PrepareSave must first
        // have turned it from minutes away into a minute count.
        int saved = 0;
        if (const char* why = ReadInt(v, saved, 0, kMaxMinuteCount - 1)) return why;
        tg.saved_minute_count = saved;
        return nullptr;
      },
      [](const std::string&, const GameState& s, const ProgramState&) { return IntToText(s.total_minutes); });
  add_float("TurboFactor", &GameState::turbo_factor, 1e-6f, kMaxFactor);
  add_float("TurboTime", &GameState::turbo_time, 0.0f, kMaxFloat);
  add_int("ScrewsSave", &GameState::screws_save, 0, kMaxInt);
  add_double("ScrewsSaveTotal", &GameState::screws_save_total);
  add_int("WheelsSave", &GameState::wheels_save, 0, kMaxInt);
  add_double("WheelsSaveTotal", &GameState::wheels_save_total);
  // A saved value always replaces this one, while the three box models further down are taken only
  // over "Moto1".
  add_model("LastBuyed", &GameState::last_buyed, false);
  add_int("Level", &GameState::level, 0, kMaxInt);
  add_float("LevelProgress", &GameState::level_progress, 0.0f, 1.0f);
  add_setting("SettingsMusic", &ProgramState::settings_music);
  add_setting("SettingsSounds", &ProgramState::settings_sounds);
  add_int("UnlockMotos", &GameState::unlock_motos, 0, kMotoModels);
  add_double("MergesDone", &GameState::merges_done);
  add_double("VideosSeen", &GameState::videos_seen);
  add_double("SmashedInsects", &GameState::smashed_insects);
  add_double("SprintsDone", &GameState::sprints_done);
  add_model("FreeBox", &GameState::free_box, true);
  add_model("RewardedBox", &GameState::rewarded_box, true);
  add_model("MoneyBox", &GameState::money_box, true);
  add_int("MissionUnlock", &GameState::mission_unlock, 0, kMaxInt);
  add_int("MissionMerge", &GameState::mission_merge, 0, kMaxInt);
  add_int("MissionSmash", &GameState::mission_smash, 0, kMaxInt);
  add_int("MissionWatch", &GameState::mission_watch, 0, kMaxInt);
  add_bool("ExchangeLine1", &GameState::exchange_line1);
  add_bool("ExchangeLine2", &GameState::exchange_line2);
  add_bool("ExchangeSlot1", &GameState::exchange_slot1);
  add_bool("ExchangeSlot2", &GameState::exchange_slot2);
  add_bool("ExchangeSlot3", &GameState::exchange_slot3);
  add_int("RoulettePendingVideos", &GameState::roulette_pending_videos, 0, 3);
  add("LastConnectionDate",
      [](const std::string&, std::string_view v, SavedTarget& tg) -> const char* {
        // Empty is how a save says "never set". An unreadable date is reported
        // but still handed on: the daily rules replace it by today and grant
        // nothing, rather than treating it as long ago.
        if (v.empty()) {
          // Clears a date the state may already hold. The write step turns an unset date into an
          // empty value, so the two forms match in both directions.
          tg.state->last_connection_date.reset();
          return nullptr;
        }
        // Stored before it is checked, unlike in the other read steps: here a returned reason does
        // not mean that the state is unchanged.
        tg.state->last_connection_date = std::string(v);
        return ParseShortDate(v) ? nullptr : "not a month/day/year date";
      },
      [](const std::string&, const GameState& s, const ProgramState&) { return s.last_connection_date.value_or(""); });
  // Then the per-day, per-upgrade and per-step lists.
  for (const std::string& day : FidelityDayNames())
    t.push_back(IntInMap(FidelityKey(day), &GameState::fidelity_reward_status, 0, 2, 0));
  for (const std::string& name : EquipmentNames())
    t.push_back(IntInMap(EquipmentKey(name), &GameState::equipment, 0, 1, 0));
  for (const std::string& name : GuideNames()) t.push_back(IntInMap(GuideKey(name), &GameState::guide, 0, 1, 0));
  // Our own entry, after the lists; a save without it has not shown the first offer.
  add_bool("FirstOfferShown", &GameState::first_offer_shown);
  return t;
}

// These rows touch ProgramState alone. PlayTime is the value that ChooseSavedTexts needs to tell
// whether the in-memory copy is newer than the store.
std::vector<SavedKey> ServicesKeys() {
  std::vector<SavedKey> t;
  auto add_double = [&](const char* name, double ProgramState::*field) {
    t.push_back({name, [field](const std::string&, std::string_view v, SavedTarget& tg) { return ReadDouble(v, tg.program->*field); },
                 [field](const std::string&, const GameState&, const ProgramState& p) { return DoubleToText(p.*field); }});
  };
  add_double("PlayTime", &ProgramState::play_time);
  t.push_back({"Ads", [](const std::string&, std::string_view v, SavedTarget& tg) { return ReadBool(v, tg.program->ads); },
               [](const std::string&, const GameState&, const ProgramState& p) { return std::string(BoolToText(p.ads)); }});
  add_double("Played", &ProgramState::played_seconds);
  return t;
}

}  // namespace

// The initializers must stand in the order of SavedText's values, because the enum is used
// directly as the index. A new text needs its table at the matching place and a larger
// kSavedTexts. The static array is initialized once, even with several threads calling, and the
// returned reference stays valid until the program ends.
const std::vector<SavedKey>& SavedKeys(SavedText text) {
  static const std::array<std::vector<SavedKey>, kSavedTexts> tables = {MotoKeys(), SlotKeys(), MoneyKeys(),
                                                                        OthersKeys(), ServicesKeys()};
  return tables[static_cast<int>(text)];
}

}  // namespace motos

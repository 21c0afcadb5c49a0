#include "core/saved_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "core/catalogue.h"
#include "core/number_text.h"
#include "platform/log.h"

namespace motos {
namespace {

using namespace std::chrono;

// Names and values the writer produces are short; anything longer is damage.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxValueLength = 64;
// Rejected names are quoted in logs cut to this length.
constexpr std::size_t kShownNameLength = 48;
// World coordinates of the track lie within a few units of the origin.
constexpr float kMaxPosition = 1000.0f;
constexpr int kMaxMinuteCount = 2 * 366 * 24 * 60;

// ------------------------------------------------------- entry tables ----

struct Target {
  GameState* state;
  ProgramState* program;
  UtcTime now;
  // The saved minute count, resolved once the last connection date is read too.
  std::optional<int64_t> saved_minute_count = std::nullopt;
};

// Stores the value and gives nullptr, or gives the reason it was refused.
using Apply = std::function<const char*(std::string_view value, Target& target)>;

class EntryTable {
 public:
  void Add(std::string name, Apply apply) {
    names_.push_back(std::move(name));
    applies_.push_back(std::move(apply));
  }
  // Index of the names; done once all names are in place, since the views
  // point into the stored strings.
  void Seal() {
    index_.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) index_.emplace(names_[i], i);
  }
  std::size_t size() const { return names_.size(); }
  const Apply* Find(std::string_view name, std::size_t& slot) const {
    auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    slot = it->second;
    return &applies_[it->second];
  }

 private:
  std::vector<std::string> names_;
  std::vector<Apply> applies_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

std::string ShownName(std::string_view name) {
  std::string out;
  const std::size_t n = std::min(name.size(), kShownNameLength);
  out.reserve(n + 3);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (name.size() > n) out += "...";
  return out;
}

void Reject(ReadReport& report, std::string_view name, const char* reason) {
  ++report.rejected;
  if (report.rejections.size() < ReadReport::kKeptRejections)
    report.rejections.push_back({ShownName(name), reason});
}

// Splits at "|" and ":" in one pass; each entry costs a bounded amount of
// work beyond its length, so the whole read is linear in the text.
ReadReport ReadEntries(std::string_view text, const EntryTable& table, Target& target) {
  ReadReport report;
  if (text.empty()) return report;
  std::vector<char> seen(table.size(), 0);
  std::size_t pos = 0;
  while (true) {
    const std::size_t bar = text.find('|', pos);
    const std::string_view entry =
        text.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos);
    const std::size_t colon = entry.find(':');
    if (entry.empty()) {
      Reject(report, entry, "empty entry");
    } else if (colon == std::string_view::npos) {
      Reject(report, entry, "entry without ':'");
    } else if (entry.find(':', colon + 1) != std::string_view::npos) {
      Reject(report, entry.substr(0, colon), "more than one ':'");
    } else {
      const std::string_view name = entry.substr(0, colon);
      const std::string_view value = entry.substr(colon + 1);
      std::size_t slot = 0;
      const Apply* apply = name.size() <= kMaxNameLength ? table.Find(name, slot) : nullptr;
      if (!apply) {
        Reject(report, name, "unknown name");
      } else if (seen[slot]) {
        Reject(report, name, "repeated name");
      } else {
        seen[slot] = 1;
        const char* why = value.size() > kMaxValueLength ? "value too long" : (*apply)(value, target);
        if (why) {
          Reject(report, name, why);
        } else {
          ++report.accepted;
        }
      }
    }
    if (bar == std::string_view::npos) break;
    pos = bar + 1;
  }
  return report;
}

// ------------------------------------------------------ value parsers ----

template <class M>
Apply IntInto(M member, std::string key, int lo, int hi) {
  return [member, key = std::move(key), lo, hi](std::string_view v, Target& t) -> const char* {
    const auto x = ParseInt32(v);
    if (!x) return "not an integer";
    if (*x < lo || *x > hi) return "integer out of range";
    (t.state->*member)[key] = *x;
    return nullptr;
  };
}

template <class M>
Apply FloatInto(M member, std::string key, float lo, float hi) {
  return [member, key = std::move(key), lo, hi](std::string_view v, Target& t) -> const char* {
    const auto x = ParseFloat(v);
    if (!x) return "not a number";
    if (!(*x >= lo && *x <= hi)) return "number out of range";
    (t.state->*member)[key] = *x;
    return nullptr;
  };
}

const char* ReadIntField(std::string_view v, int& field, int lo, int hi) {
  const auto x = ParseInt32(v);
  if (!x) return "not an integer";
  if (*x < lo || *x > hi) return "integer out of range";
  field = *x;
  return nullptr;
}

const char* ReadFloatField(std::string_view v, float& field, float lo, float hi) {
  const auto x = ParseFloat(v);
  if (!x) return "not a number";
  if (!(*x >= lo && *x <= hi)) return "number out of range";
  field = *x;
  return nullptr;
}

const char* ReadDoubleField(std::string_view v, double& field) {
  const auto x = ParseDouble(v);
  if (!x) return "not a number";
  // Kept below the largest double so its 15-digit text reads back.
  if (!(*x >= 0 && *x <= 1e300)) return "number out of range";
  field = *x;
  return nullptr;
}

const char* ReadBoolField(std::string_view v, bool& field) {
  const auto x = ParseBool(v);
  if (!x) return "not True or False";
  field = *x;
  return nullptr;
}

const char* ReadModelField(std::string_view v, std::string& field) {
  if (MotoNumber(v) == 0) return "not a model name";
  field = std::string(v);
  return nullptr;
}

const LetterNames& StandardNames() {
  static const LetterNames names = LetterNames::Standard();
  return names;
}

// ------------------------------------------------------------- tables ----

const EntryTable& MotoTable() {
  static const EntryTable table = [] {
    EntryTable t;
    for (int n = 1; n <= kMotoModels; ++n) {
      t.Add(MotoKey(n, "Status"), IntInto(&GameState::moto_status, MotoKey(n, "Status"), 0, kMaxMotoStatus));
      t.Add(MotoKey(n, "Letter"), [key = MotoKey(n, "Letter")](std::string_view v, Target& tg) -> const char* {
        if (!StandardNames().Contains(v)) return "not a group name";
        tg.state->moto_letter[key] = std::string(v);
        return nullptr;
      });
      // A price below 1 of its group only arises on display; the stored,
      // undiscounted price moves to the next group at 1000.
      t.Add(MotoKey(n, "Price"),
            FloatInto(&GameState::moto_price, MotoKey(n, "Price"), 1e-3f, 999.9999f));
    }
    t.Seal();
    return t;
  }();
  return table;
}

const EntryTable& SlotTable() {
  static const EntryTable table = [] {
    EntryTable t;
    for (int n = 1; n <= ProgramState::max_slots; ++n) {
      t.Add(SlotKey(n, "Status"), IntInto(&GameState::slot_status, SlotKey(n, "Status"), 0, 1));
      t.Add(SlotKey(n, "Moto"), [key = SlotKey(n, "Moto")](std::string_view v, Target& tg) -> const char* {
        if (!v.empty() && MotoNumber(v) == 0) return "not a model name";
        tg.state->slot_moto[key] = std::string(v);
        return nullptr;
      });
      t.Add(SlotKey(n, "MotoRunning"),
            IntInto(&GameState::slot_moto_running, SlotKey(n, "MotoRunning"), 0, 1));
      const std::pair<const char*, KeyedMap<float> GameState::*> places[] = {
          {"MotoPositionX", &GameState::slot_moto_position_x},
          {"MotoPositionY", &GameState::slot_moto_position_y},
          {"MotoTargetPositionX", &GameState::slot_moto_target_position_x},
          {"MotoTargetPositionY", &GameState::slot_moto_target_position_y}};
      for (const auto& [field, member] : places)
        t.Add(SlotKey(n, field), FloatInto(member, SlotKey(n, field), -kMaxPosition, kMaxPosition));
      t.Add(SlotKey(n, "MotoPercentage"),
            FloatInto(&GameState::slot_moto_percentage, SlotKey(n, "MotoPercentage"), 0.0f, 1.0f));
    }
    for (int n = 1; n <= ProgramState::max_lines; ++n)
      t.Add(LineKey(n), IntInto(&GameState::line_status, LineKey(n), 0, 1));
    t.Seal();
    return t;
  }();
  return table;
}

const EntryTable& MoneyTable() {
  static const EntryTable table = [] {
    EntryTable t;
    const LetterNames& names = StandardNames();
    for (int total = 0; total < 2; ++total) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = std::string(total ? "MoneySaveTotal" : "MoneySave") + names.NameAt(i);
        t.Add(name, [i, total](std::string_view v, Target& tg) -> const char* {
          // Plain digits, as the writer writes a group: no sign.
          if (v.empty() || v.front() == '+' || v.front() == '-') return v.empty() ? "not an integer" : "a group is written without a sign";
          const auto x = ParseInt32(v);
          if (!x) return "not an integer";
          if (*x < 0 || *x > 999) return "group out of 0..999";
          LetterMoney& amount = total ? tg.program->money_letters_total : tg.program->money_letters;
          amount.SetGroupAt(i, *x);
          return nullptr;
        });
      }
    }
    t.Seal();
    return t;
  }();
  return table;
}

// The single-value entries of the "others" text, in the order they are
// written: each with its reader and its writer, so the two cannot drift.
struct OthersEntry {
  const char* key;
  Apply read;
  std::function<std::string(const GameState&, const ProgramState&)> write;
};

const std::vector<OthersEntry>& OthersEntries() {
  static const std::vector<OthersEntry> entries = [] {
    std::vector<OthersEntry> t;
    using F = float GameState::*;
    using D = double GameState::*;
    using I = int GameState::*;
    using B = bool GameState::*;
    using S = std::string GameState::*;
    auto add_float = [&](const char* name, F field, float lo, float hi) {
      t.push_back({name,
                   [field, lo, hi](std::string_view v, Target& tg) {
                     return ReadFloatField(v, tg.state->*field, lo, hi);
                   },
                   [field](const GameState& s, const ProgramState&) { return FloatToText(s.*field); }});
    };
    auto add_double = [&](const char* name, D field) {
      t.push_back({name, [field](std::string_view v, Target& tg) { return ReadDoubleField(v, tg.state->*field); },
                   [field](const GameState& s, const ProgramState&) { return DoubleToText(s.*field); }});
    };
    auto add_int = [&](const char* name, I field, int lo, int hi) {
      t.push_back({name,
                   [field, lo, hi](std::string_view v, Target& tg) {
                     return ReadIntField(v, tg.state->*field, lo, hi);
                   },
                   [field](const GameState& s, const ProgramState&) { return IntToText(s.*field); }});
    };
    auto add_bool = [&](const char* name, B field) {
      t.push_back({name, [field](std::string_view v, Target& tg) { return ReadBoolField(v, tg.state->*field); },
                   [field](const GameState& s, const ProgramState&) { return std::string(BoolToText(s.*field)); }});
    };
    auto add_model = [&](const char* name, S field, bool only_over_default) {
      t.push_back({name,
                   [field, only_over_default](std::string_view v, Target& tg) -> const char* {
                     std::string model;
                     if (const char* why = ReadModelField(v, model)) return why;
                     // Start-up's correction may have set the box models already; those win.
                     if (!only_over_default || tg.state->*field == "Moto1") tg.state->*field = model;
                     return nullptr;
                   },
                   [field](const GameState& s, const ProgramState&) { return s.*field; }});
    };
    auto add_setting = [&](const char* name, int ProgramState::*field) {
      t.push_back({name, [field](std::string_view v, Target& tg) { return ReadIntField(v, tg.program->*field, 0, 1); },
                   [field](const GameState&, const ProgramState& p) { return IntToText(p.*field); }});
    };
    constexpr int kMaxInt = 2147483647;
    constexpr float kMaxFactor = 1000.0f;
    const float kMaxFloat = 3.4e38f;
    add_float("VelocityFactor", &GameState::velocity_factor, 1e-6f, kMaxFactor);
    add_float("EarningFactor", &GameState::earning_factor, 1e-6f, kMaxFactor);
    add_float("DiscountFactor", &GameState::discount_factor, 1e-6f, kMaxFactor);
    // Written as minutes since the year before's start; read back as minutes
    // away once the last connection date is read too (ReadOthersText).
    t.push_back({"TotalMinutes",
                 [](std::string_view v, Target& tg) -> const char* {
                   int saved = 0;
                   if (const char* why = ReadIntField(v, saved, 0, kMaxMinuteCount - 1)) return why;
                   tg.saved_minute_count = saved;
                   return nullptr;
                 },
                 [](const GameState& s, const ProgramState&) { return IntToText(s.total_minutes); }});
    add_float("TurboFactor", &GameState::turbo_factor, 1e-6f, kMaxFactor);
    add_float("TurboTime", &GameState::turbo_time, 0.0f, kMaxFloat);
    add_int("ScrewsSave", &GameState::screws_save, 0, kMaxInt);
    add_double("ScrewsSaveTotal", &GameState::screws_save_total);
    add_int("WheelsSave", &GameState::wheels_save, 0, kMaxInt);
    add_double("WheelsSaveTotal", &GameState::wheels_save_total);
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
    t.push_back({"LastConnectionDate",
                 [](std::string_view v, Target& tg) -> const char* {
                   // Empty is how a save says "never set". An unreadable date is reported
                   // but still handed on: the daily rules replace it by today and grant
                   // nothing, rather than treating it as long ago.
                   if (v.empty()) {
                     tg.state->last_connection_date.reset();
                     return nullptr;
                   }
                   tg.state->last_connection_date = std::string(v);
                   return ParseShortDate(v) ? nullptr : "not a month/day/year date";
                 },
                 [](const GameState& s, const ProgramState&) { return s.last_connection_date.value_or(""); }});
    return t;
  }();
  return entries;
}

const EntryTable& OthersTable() {
  static const EntryTable table = [] {
    EntryTable t;
    for (const OthersEntry& e : OthersEntries()) t.Add(e.key, e.read);
    for (const std::string& day : FidelityDayNames())
      t.Add(FidelityKey(day), IntInto(&GameState::fidelity_reward_status, FidelityKey(day), 0, 2));
    for (const std::string& name : EquipmentNames())
      t.Add(EquipmentKey(name), IntInto(&GameState::equipment, EquipmentKey(name), 0, 1));
    for (const std::string& name : GuideNames())
      t.Add(GuideKey(name), IntInto(&GameState::guide, GuideKey(name), 0, 1));
    // Our own entry, after the lists; a save without it has not shown the first offer.
    t.Add("FirstOfferShown",
          [](std::string_view v, Target& tg) { return ReadBoolField(v, tg.state->first_offer_shown); });
    t.Seal();
    return t;
  }();
  return table;
}

const EntryTable& ServicesTable() {
  static const EntryTable table = [] {
    EntryTable t;
    t.Add("PlayTime", [](std::string_view v, Target& tg) { return ReadDoubleField(v, tg.program->play_time); });
    t.Add("Ads", [](std::string_view v, Target& tg) { return ReadBoolField(v, tg.program->ads); });
    t.Add("Played", [](std::string_view v, Target& tg) { return ReadDoubleField(v, tg.program->played_seconds); });
    t.Seal();
    return t;
  }();
  return table;
}

// ------------------------------------------------------------ writing ----

class EntryWriter {
 public:
  explicit EntryWriter(std::size_t reserve) { text_.reserve(reserve); }
  void Add(std::string_view name, std::string_view value) {
    if (!text_.empty()) text_ += '|';
    text_ += name;
    text_ += ':';
    text_ += value;
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// ------------------------------------------------------------- time ----

sys_days FirstOfYear(int y) { return sys_days{year{y} / January / 1}; }

int YearOf(UtcTime now) { return static_cast<int>(year_month_day{floor<days>(now)}.year()); }

int64_t MinutesBetween(sys_days from, UtcTime to) { return floor<minutes>(to - from).count(); }

}  // namespace

// ------------------------------------------------------------ reports ----

std::vector<std::string> ReadReportLines(std::string_view text_key, const ReadReport& report,
                                         std::size_t cap) {
  std::vector<std::string> lines;
  const std::string head = "saved text \"" + std::string(text_key) + "\": ";
  const std::size_t listed = std::min({cap, report.rejections.size(), report.rejected});
  for (std::size_t i = 0; i < listed; ++i) {
    const ReadRejection& r = report.rejections[i];
    lines.push_back(head + "rejected entry \"" + r.name + "\" (" + r.reason + ")");
  }
  if (report.rejected > listed) {
    lines.push_back(head + std::to_string(report.rejected - listed) + " more rejected entries not listed (" +
                    std::to_string(report.rejected) + " in all)");
  }
  return lines;
}

void LogReadReport(std::string_view text_key, const ReadReport& report) {
  for (const std::string& line : ReadReportLines(text_key, report)) Log(line);
}

// ------------------------------------------------------------ writers ----

std::string SetPrefsMoto(const GameState& state) {
  EntryWriter w(state.list_motos.size() * 48);
  const auto catalogue = MotoCatalogue();
  for (const std::string& model : state.list_motos) {
    const int n = MotoNumber(model);
    // A key the record lacks is written as the catalogue has it, so the text
    // always reads back whole.
    const int status = n ? catalogue[n - 1].status : 0;
    const std::string letter = n ? std::string(catalogue[n - 1].letter) : std::string();
    const float price = n ? ParseFloat(catalogue[n - 1].price).value_or(1.0f) : 1.0f;
    w.Add(model + "Status", IntToText(ValueOr(state.moto_status, model + "Status", status)));
    w.Add(model + "Letter", ValueOr(state.moto_letter, model + "Letter", letter));
    w.Add(model + "Price", FloatToText(ValueOr(state.moto_price, model + "Price", price)));
  }
  return w.Take();
}

std::string SetPrefsSlot(const GameState& state) {
  EntryWriter w(4096);
  for (int n = 1; n <= ProgramState::max_slots; ++n) {
    const std::string status = SlotKey(n, "Status");
    w.Add(status, IntToText(ValueOr(state.slot_status, status, n <= ProgramState::min_slots ? 1 : 0)));
    const std::string moto = SlotKey(n, "Moto");
    w.Add(moto, ValueOr(state.slot_moto, moto, std::string()));
    const std::string running = SlotKey(n, "MotoRunning");
    w.Add(running, IntToText(ValueOr(state.slot_moto_running, running, 0)));
    const std::pair<const char*, const KeyedMap<float>*> places[] = {
        {"MotoPositionX", &state.slot_moto_position_x},
        {"MotoPositionY", &state.slot_moto_position_y},
        {"MotoTargetPositionX", &state.slot_moto_target_position_x},
        {"MotoTargetPositionY", &state.slot_moto_target_position_y},
        {"MotoPercentage", &state.slot_moto_percentage}};
    for (const auto& [field, map] : places) {
      const std::string key = SlotKey(n, field);
      w.Add(key, FloatToText(ValueOr(*map, key, 0.0f)));
    }
  }
  for (int n = 1; n <= ProgramState::max_lines; ++n) {
    const std::string key = LineKey(n);
    w.Add(key, IntToText(ValueOr(state.line_status, key, n <= ProgramState::min_lines ? 1 : 0)));
  }
  return w.Take();
}

std::string SetPrefsMoney(const ProgramState& program) {
  const LetterNames& names = program.final_letters;
  EntryWriter w(names.size() * 40);
  for (std::size_t i = 0; i < names.size(); ++i)
    w.Add("MoneySave" + names.NameAt(i), IntToText(program.money_letters.GroupAt(i)));
  for (std::size_t i = 0; i < names.size(); ++i)
    w.Add("MoneySaveTotal" + names.NameAt(i), IntToText(program.money_letters_total.GroupAt(i)));
  return w.Take();
}

std::string SetPrefsOthers(const GameState& s, const ProgramState& program) {
  EntryWriter w(2048);
  for (const OthersEntry& e : OthersEntries()) w.Add(e.key, e.write(s, program));
  for (const std::string& day : s.list_fidelitydays) {
    const std::string key = FidelityKey(day);
    w.Add(key, IntToText(ValueOr(s.fidelity_reward_status, key, 0)));
  }
  for (const std::string& name : s.list_equipment) {
    const std::string key = EquipmentKey(name);
    w.Add(key, IntToText(ValueOr(s.equipment, key, 0)));
  }
  for (const std::string& name : s.list_guide) {
    const std::string key = GuideKey(name);
    w.Add(key, IntToText(ValueOr(s.guide, key, 0)));
  }
  w.Add("FirstOfferShown", BoolToText(s.first_offer_shown));
  return w.Take();
}

std::string SetPrefsServices(const ProgramState& program) {
  return "PlayTime:" + DoubleToText(program.play_time) + "|Ads:" + BoolToText(program.ads) +
         "|Played:" + DoubleToText(program.played_seconds);
}

SavedTexts PrepareSave(GameState& state, ProgramState& program, UtcTime now, double process_seconds) {
  // The later of now and what was recorded before: a clock moved back never
  // takes the saved moment back with it.
  const int64_t now_minute = floor<minutes>(now.time_since_epoch()).count();
  const int64_t recorded = std::max(now_minute, state.recorded_minute.value_or(now_minute));
  state.recorded_minute = recorded;
  state.total_minutes = SaveMinuteCount(UtcTime{floor<seconds>(minutes{recorded})});
  program.play_time += process_seconds;
  if (process_seconds > program.played_counted) {
    program.played_seconds += process_seconds - program.played_counted;
    program.played_counted = process_seconds;
  }
  SavedTexts texts;
  texts.moto = SetPrefsMoto(state);
  texts.slot = SetPrefsSlot(state);
  texts.money = SetPrefsMoney(program);
  texts.others = SetPrefsOthers(state, program);
  texts.services = SetPrefsServices(program);
  program.playerpref_data =
      texts.moto + "#" + texts.slot + "#" + texts.money + "#" + texts.others + "#" + texts.services;
  return texts;
}

std::vector<std::string_view> OthersSingleKeys() {
  std::vector<std::string_view> keys;
  for (const OthersEntry& e : OthersEntries()) keys.push_back(e.key);
  return keys;
}

// ------------------------------------------------------------ readers ----

ReadReport ReadMotoText(std::string_view text, GameState& state) {
  Target target{&state, nullptr, {}};
  return ReadEntries(text, MotoTable(), target);
}

ReadReport ReadSlotText(std::string_view text, GameState& state) {
  Target target{&state, nullptr, {}};
  return ReadEntries(text, SlotTable(), target);
}

ReadReport ReadMoneyText(std::string_view text, ProgramState& program) {
  // The name list is always the standard one: a damaged text can drop or
  // garble groups, never reorder or rename them.
  program.final_letters.BuildStandard();
  program.money_letters = LetterMoney::Zero(program.final_letters);
  program.money_letters_total = LetterMoney::Zero(program.final_letters);
  program.money_persec_letters = LetterMoney::Zero(program.final_letters);
  Target target{nullptr, &program, {}};
  ReadReport report = ReadEntries(text, MoneyTable(), target);
  if (report.accepted == 0) FreshMoney(program);
  return report;
}

ReadReport ReadOthersText(std::string_view text, GameState& state, ProgramState& program, UtcTime now) {
  Target target{&state, &program, now};
  ReadReport report = ReadEntries(text, OthersTable(), target);
  if (target.saved_minute_count) {
    std::optional<CivilDate> last;
    if (state.last_connection_date) last = ParseShortDate(*state.last_connection_date);
    const SaveMoment moment = ResolveSaveMoment(*target.saved_minute_count, last, now);
    state.total_minutes = moment.minutes_since;
    state.recorded_minute = moment.recorded_minute;
  }
  return report;
}

ReadReport ReadServicesText(std::string_view text, ProgramState& program) {
  Target target{nullptr, &program, {}};
  return ReadEntries(text, ServicesTable(), target);
}

ReadReport CheckSavedText(std::string_view key, std::string_view text) {
  GameState state;
  LetterNames names;
  ProgramState program(names);
  const UtcTime now = floor<seconds>(system_clock::now());
  if (key == "moto") return ReadMotoText(text, state);
  if (key == "slot") return ReadSlotText(text, state);
  if (key == "money") return ReadMoneyText(text, program);
  if (key == "others") return ReadOthersText(text, state, program, now);
  if (key == "services") return ReadServicesText(text, program);
  ReadReport report;
  Reject(report, key, "unknown saved text");
  return report;
}

// ------------------------------------------------------- minute counts ----

int SaveMinuteCount(UtcTime now) {
  const int64_t m = MinutesBetween(FirstOfYear(YearOf(now) - 1), now);
  return static_cast<int>(std::clamp<int64_t>(m, 0, kMaxMinuteCount - 1));
}

int MinutesSinceSave(int64_t saved, UtcTime now) {
  // The count starts on 1 January of the year before the save, but the save's
  // year is not stored. Each year a count fits gives one possible moment of
  // the save, a year apart; walking from the latest, one less than half a year
  // ahead of now means the clock went back since, and otherwise the first one
  // not after now is the save.
  if (saved < 0) return 0;
  const int y = YearOf(now);
  for (int save_year = y + 1; save_year > y - kMinuteYearsBack; --save_year) {
    const sys_days base = FirstOfYear(save_year - 1);
    const int64_t year_starts = (FirstOfYear(save_year) - base).count() * 24 * 60;
    const int64_t year_ends = (FirstOfYear(save_year + 1) - base).count() * 24 * 60;
    if (saved < year_starts || saved >= year_ends) continue;
    const int64_t gap = MinutesBetween(base, now) - saved;
    if (gap < 0 && -gap < kClockBackMinutes) return 0;
    if (gap >= 0) return static_cast<int>(std::min<int64_t>(gap, 2147483647));
  }
  return 0;
}

SaveMoment ResolveSaveMoment(int64_t saved, std::optional<CivilDate> last_connection, UtcTime now) {
  SaveMoment out;
  if (saved < 0) return out;
  const int y = YearOf(now);
  const int64_t now_minute = floor<minutes>(now.time_since_epoch()).count();
  // Each year a count fits gives one possible moment of the save, a year apart, latest first.
  std::vector<int64_t> moments;
  for (int save_year = y + 1; save_year > y - kMinuteYearsBack; --save_year) {
    const sys_days base = FirstOfYear(save_year - 1);
    const int64_t year_starts = (FirstOfYear(save_year) - base).count() * 24 * 60;
    const int64_t year_ends = (FirstOfYear(save_year + 1) - base).count() * 24 * 60;
    if (saved < year_starts || saved >= year_ends) continue;
    moments.push_back(floor<minutes>(base.time_since_epoch()).count() + saved);
  }
  if (last_connection) {
    // The save came after the start that set the date: moments before that
    // day are not it. One after now means the clock is behind the save.
    const int64_t day_starts =
        floor<minutes>(sys_days{year{last_connection->year} / last_connection->month / last_connection->day}
                           .time_since_epoch())
            .count();
    std::optional<int64_t> past, ahead;
    for (int64_t m : moments) {
      if (m < day_starts) continue;
      if (m <= now_minute) {
        if (!past) past = m;  // the latest one not after now
      } else {
        ahead = m;  // ends on the earliest one after now
      }
    }
    if (past) {
      out.recorded_minute = *past;
      out.minutes_since = static_cast<int>(std::min<int64_t>(now_minute - *past, 2147483647));
      return out;
    }
    if (ahead) {
      out.recorded_minute = *ahead;
      out.minutes_since = 0;
      return out;
    }
  }
  // No date to go by (a save that never had one): the count alone decides.
  out.minutes_since = MinutesSinceSave(saved, now);
  out.recorded_minute = now_minute - out.minutes_since;
  for (int64_t m : moments)
    if (m > now_minute && m - now_minute < kClockBackMinutes && out.minutes_since == 0) out.recorded_minute = m;
  return out;
}

// ------------------------------------------------------- start-up rules ----

SavedTextChoice ChooseSavedTexts(std::string_view copy, double play_time, const StoreTexts& store) {
  SavedTextChoice choice;
  auto from_store = [&](SavedTextSource source, std::string line) {
    choice.source = source;
    choice.texts = store;
    choice.log.push_back(std::move(line));
    return choice;
  };
  if (copy.empty()) return from_store(SavedTextSource::kStore, "get local save data");

  std::vector<std::string_view> pieces;
  for (std::size_t pos = 0;;) {
    const std::size_t hash = copy.find('#', pos);
    pieces.push_back(copy.substr(pos, hash == std::string_view::npos ? std::string_view::npos : hash - pos));
    if (hash == std::string_view::npos || pieces.size() > 5) break;
    pos = hash + 1;
  }
  // The copy is ours, written by this process; if it does not look like one,
  // the store still holds the last save, which is safer than starting empty.
  if (pieces.size() != 5) {
    choice.log.push_back("in-memory save copy is not five texts; reading the store");
    return from_store(SavedTextSource::kStore, "get local save data");
  }
  std::optional<double> copy_time;
  const std::string_view services = pieces[4];
  for (std::size_t pos = 0; !copy_time;) {
    const std::size_t bar = services.find('|', pos);
    const std::string_view entry =
        services.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos);
    const std::size_t colon = entry.find(':');
    if (colon != std::string_view::npos && entry.substr(0, colon) == "PlayTime")
      copy_time = ParseDouble(entry.substr(colon + 1));
    if (bar == std::string_view::npos) break;
    pos = bar + 1;
  }
  if (!copy_time) {
    choice.log.push_back("in-memory save copy has no readable PlayTime; reading the store");
    return from_store(SavedTextSource::kStore, "get local save data");
  }
  if (play_time >= *copy_time) return from_store(SavedTextSource::kStoreNewer, "get local save data 2");
  choice.source = SavedTextSource::kMemoryCopy;
  choice.texts = {std::string(pieces[0]), std::string(pieces[1]), std::string(pieces[2]),
                  std::string(pieces[3])};
  choice.log.push_back("get cloud save data");
  return choice;
}

std::string FillMotoKeys(GameState& state) {
  state.list_motos = MotoNames();
  state.video_moto = "Moto1";
  std::string highest;
  const auto catalogue = MotoCatalogue();
  for (int n = 1; n <= kMotoModels; ++n) {
    const MotoCatalogueEntry& e = catalogue[n - 1];
    const std::string& model = state.list_motos[n - 1];
    auto [status, added] = state.moto_status.try_emplace(model + "Status", e.status);
    if (!added && status->second != 0) highest = model;
    state.moto_letter.try_emplace(model + "Letter", std::string(e.letter));
    state.moto_price.try_emplace(model + "Price", ParseFloat(e.price).value_or(1.0f));
    state.moto_screws[model + "Screws"] = e.screws;
    if (status->second == ToInt(MotoStatus::kVideo)) state.video_moto = model;
  }
  return highest;
}

bool ApplyUnlockCorrection(GameState& state, std::string_view highest_unlocked) {
  const UnlockCorrection* row = FindUnlockCorrection(highest_unlocked);
  if (!row) return false;
  state.free_box = std::string(row->free_box);
  state.rewarded_box = std::string(row->rewarded_box);
  state.money_box = std::string(row->money_box);
  auto set = [&](std::string_view model, MotoStatus status) {
    if (!model.empty()) state.moto_status[std::string(model) + "Status"] = ToInt(status);
  };
  for (std::string_view m : row->status1) set(m, MotoStatus::kShown);
  for (std::string_view m : row->status2) set(m, MotoStatus::kMoney);
  set(row->status3, MotoStatus::kVideo);
  set(row->status4, MotoStatus::kScrews);
  return true;
}

void FillSlotKeys(GameState& s) {
  for (int n = 1; n <= ProgramState::max_slots; ++n) {
    s.slot_status.try_emplace(SlotKey(n, "Status"), n <= ProgramState::min_slots ? 1 : 0);
    s.slot_moto.try_emplace(SlotKey(n, "Moto"), std::string());
    s.slot_moto_running.try_emplace(SlotKey(n, "MotoRunning"), 0);
    s.slot_moto_position_x.try_emplace(SlotKey(n, "MotoPositionX"), 0.0f);
    s.slot_moto_position_y.try_emplace(SlotKey(n, "MotoPositionY"), 0.0f);
    s.slot_moto_target_position_x.try_emplace(SlotKey(n, "MotoTargetPositionX"), 0.0f);
    s.slot_moto_target_position_y.try_emplace(SlotKey(n, "MotoTargetPositionY"), 0.0f);
    s.slot_moto_percentage.try_emplace(SlotKey(n, "MotoPercentage"), 0.0f);
  }
  for (int n = 1; n <= ProgramState::max_lines; ++n)
    s.line_status.try_emplace(LineKey(n), n <= ProgramState::min_lines ? 1 : 0);
}

void FreshMoney(ProgramState& program) {
  program.final_letters.BuildStandard();
  program.money_letters = LetterMoney::Zero(program.final_letters);
  program.money_letters_total = LetterMoney::Zero(program.final_letters);
  program.money_persec_letters = LetterMoney::Zero(program.final_letters);
  program.money_letters.Set("K", 20);
  program.money_letters_total.Set("K", 20);
}

void FillEquipmentKeys(GameState& s) {
  s.list_equipment = EquipmentNames();
  for (const std::string& name : s.list_equipment) {
    auto [it, added] = s.equipment.try_emplace(EquipmentKey(name), 0);
    if (added || it->second != 1) continue;
    // Older saves hold the ninth upgrades at 1.9; they are worth 1.5 and 2.5.
    if (name == "Speed9" && s.velocity_factor == 1.9f) s.velocity_factor = 1.5f;
    if (name == "Earning9" && s.earning_factor == 1.9f) s.earning_factor = 2.5f;
  }
}

void FillGuideKeys(GameState& s) {
  s.list_guide = GuideNames();
  for (const std::string& name : s.list_guide) s.guide.try_emplace(GuideKey(name), 0);
}

void FillFidelityKeys(GameState& s) {
  s.list_fidelitydays = FidelityDayNames();
  for (const std::string& day : s.list_fidelitydays) s.fidelity_reward_status.try_emplace(FidelityKey(day), 0);
}

LoadOutcome LoadSavedGame(GameState& state, ProgramState& program, const StoreTexts& store, UtcTime now) {
  LoadOutcome out;
  state.list_motos = MotoNames();
  Log("reading the saved game");
  Log("playerpref_data:" + program.playerpref_data);
  out.choice = ChooseSavedTexts(program.playerpref_data, program.play_time, store);
  for (const std::string& line : out.choice.log) Log(line);
  const StoreTexts& texts = out.choice.texts;

  if (!texts.moto.empty()) {
    out.moto = ReadMotoText(texts.moto, state);
    LogReadReport("moto", out.moto);
  }
  out.highest_unlocked = FillMotoKeys(state);
  out.corrected = ApplyUnlockCorrection(state, out.highest_unlocked);

  if (!texts.slot.empty()) {
    out.slot = ReadSlotText(texts.slot, state);
    LogReadReport("slot", out.slot);
  }
  FillSlotKeys(state);

  if (!texts.money.empty()) {
    out.money = ReadMoneyText(texts.money, program);
    LogReadReport("money", out.money);
  } else {
    FreshMoney(program);
  }

  if (!texts.others.empty()) {
    out.others = ReadOthersText(texts.others, state, program, now);
    LogReadReport("others", out.others);
    Log("minuts since last init: " + std::to_string(state.total_minutes));
  }

  FillEquipmentKeys(state);
  FillGuideKeys(state);
  FillFidelityKeys(state);
  return out;
}

// ------------------------------------------------------------- dates ----

CivilDate UtcDate(UtcTime now) {
  const year_month_day ymd{floor<days>(now)};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

std::string ShortDateText(CivilDate d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
  return buf;
}

std::optional<CivilDate> ParseShortDate(std::string_view text) {
  auto number = [&](std::size_t& pos, std::size_t min_digits, std::size_t max_digits) -> std::optional<int> {
    int v = 0;
    std::size_t n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && n < max_digits) {
      v = v * 10 + (text[pos] - '0');
      ++pos;
      ++n;
    }
    if (n < min_digits) return std::nullopt;
    return v;
  };
  std::size_t pos = 0;
  const auto m = number(pos, 1, 2);
  if (!m || pos >= text.size() || text[pos++] != '/') return std::nullopt;
  const auto d = number(pos, 1, 2);
  if (!d || pos >= text.size() || text[pos++] != '/') return std::nullopt;
  const auto y = number(pos, 4, 4);
  if (!y || pos != text.size() || *y < 1) return std::nullopt;
  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
  if (!ymd.ok()) return std::nullopt;
  return CivilDate{*y, *m, *d};
}

DailyOutcome ApplyDailyRules(GameState& s, UtcTime now) {
  DailyOutcome out;
  const CivilDate today = UtcDate(now);
  out.log.push_back("today (UTC): " + ShortDateText(today));
  CivilDate last;  // never connected: the earliest date, long ago
  if (s.last_connection_date) {
    if (const auto parsed = ParseShortDate(*s.last_connection_date)) {
      last = *parsed;
    } else {
      out.date_unreadable = true;
      s.last_connection_date = ShortDateText(today);
      last = today;
    }
  }
  out.log.push_back("last connection date: " + ShortDateText(last));
  out.new_day = today > last;

  if (!s.airplane_started && out.new_day) {
    out.log.push_back("nuevo día consecutivo");
    for (const std::string& day : s.list_fidelitydays) {
      int& status = s.fidelity_reward_status[FidelityKey(day)];
      if (status == 0) {
        status = 1;
        out.granted_day = day;
        break;
      }
    }
  }
  if (out.new_day) {
    out.log.push_back("nuevo día");
    s.roulette_pending_videos = 3;
    out.roulette_refilled = true;
  }
  // Never an earlier date than the one saved: a clock moved back and then
  // set right again must not make a second new day.
  if (!s.airplane_started && (today > last || !s.last_connection_date)) s.last_connection_date = ShortDateText(today);
  out.log.push_back("new last_connection_date: " + s.last_connection_date.value_or(""));
  return out;
}

std::optional<int> OfflineBonusMinutes(const GameState& s, bool motos_running) {
  if (s.airplane_started || !motos_running || s.total_minutes <= GameState::min_minutes_bonification)
    return std::nullopt;
  return std::min(s.total_minutes, GameState::max_minutes_bonification);
}

}  // namespace motos

/*
 * Turns the game and program state into five saved texts and rebuilds the state from them at
 * start-up. A text is a row of name:value entries joined by "|", and shared key tables drive both
 * its writing and its reading. PrepareSave brings the clocks up to date, writes the texts and
 * keeps a copy of them joined by "#" in memory. LoadSavedGame chooses between that copy and the
 * store, reads the texts in a fixed order and then fills in keys the save did not have. A damaged
 * entry is counted and skipped without stopping the rest. The date functions work out when the
 * save was made, which daily rewards are due and how many offline minutes count.
 */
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

// ------------------------------------------------------- entry tables ----

// The reader's index of a key table; the names it points into live as long
// as the table, which is made once.
class EntryTable {
 public:
  // Needed because TableOf creates its array of empty tables before assigning them; an empty one
  // has size 0 and finds nothing.
  EntryTable() = default;
  // Keeps a pointer to the vector, not a copy, so a temporary must not be passed. If a name occurs
  // twice, emplace keeps the first position.
  explicit EntryTable(const std::vector<SavedKey>& keys) : keys_(&keys) {
    index_.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) index_.emplace(keys[i].name, i);
  }
  std::size_t size() const { return keys_ ? keys_->size() : 0; }
  // `slot` is set only when the name is found. It is the key's position in the table, which
  // ReadEntries uses to mark names already seen.
  const SavedKey* Find(std::string_view name, std::size_t& slot) const {
    auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    slot = it->second;
    return &(*keys_)[it->second];
  }

 private:
  const std::vector<SavedKey>* keys_ = nullptr;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// Makes damaged text fit for one log line: bytes outside printable ASCII, line breaks included,
// become "?", and a cut name ends in "...".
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

// Every rejection is counted but only the first kKeptRejections are stored, so a badly damaged
// text cannot grow the report without limit.
void Reject(ReadReport& report, std::string_view name, const char* reason) {
  ++report.rejected;
  if (report.rejections.size() < ReadReport::kKeptRejections)
    report.rejections.push_back({ShownName(name), reason});
}

// Splits at "|" and ":" in one pass; each entry costs a bounded amount of
// work beyond its length, so the whole read is linear in the text.
ReadReport ReadEntries(std::string_view text, const EntryTable& table, SavedTarget& target) {
  ReadReport report;
  // Without this an empty text would count as one rejected empty entry.
  if (text.empty()) return report;
  std::vector<char> seen(table.size(), 0);
  std::size_t pos = 0;
  while (true) {
    // An entry runs to the next bar or to the end of the text. A trailing bar leaves one more
    // entry, an empty one, which is rejected.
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
      // The length is checked before the lookup, so an overlong name is never hashed.
      const SavedKey* key = name.size() <= kMaxNameLength ? table.Find(name, slot) : nullptr;
      if (!key) {
        Reject(report, name, "unknown name");
      } else if (seen[slot]) {
        Reject(report, name, "repeated name");
      } else {
        // Marked before the value is read: the first entry of a name is the one that counts, even
        // if its value turns out to be bad.
        seen[slot] = 1;
        // A null reason means the value was taken; otherwise it is the text that goes into the
        // report.
        const char* why = value.size() > kMaxValueLength ? "value too long" : key->Read(value, target);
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

// The reader's index of one text's keys, made once.
const EntryTable& TableOf(SavedText text) {
  // Built on first use and shared from then on. The enum values serve as array positions, so they
  // must run from 0 to kSavedTexts - 1.
  static const std::array<EntryTable, kSavedTexts> tables = [] {
    std::array<EntryTable, kSavedTexts> t;
    for (SavedText text : kAllSavedTexts) t[static_cast<int>(text)] = EntryTable(SavedKeys(text));
    return t;
  }();
  return tables[static_cast<int>(text)];
}

// ------------------------------------------------------------ writing ----

class EntryWriter {
 public:
  explicit EntryWriter(std::size_t reserve) { text_.reserve(reserve); }
  // The bar goes before every entry but the first, since the reader would reject a trailing one.
  // Nothing is escaped, so names and values must not contain "|" or ":", nor "#", which joins the
  // texts in PrepareSave.
  void Add(std::string_view name, std::string_view value) {
    if (!text_.empty()) text_ += '|';
    text_ += name;
    text_ += ':';
    text_ += value;
  }
  // Hands the text over by move; the writer is finished after this.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// ------------------------------------------------------------- time ----

sys_days FirstOfYear(int y) { return sys_days{year{y} / January / 1}; }

int YearOf(UtcTime now) { return static_cast<int>(year_month_day{floor<days>(now)}.year()); }

// Rounds towards the past, so a `to` 30 seconds before `from` gives -1, not 0.
int64_t MinutesBetween(sys_days from, UtcTime to) { return floor<minutes>(to - from).count(); }

}  // namespace

// ------------------------------------------------------------ reports ----

std::vector<std::string> ReadReportLines(std::string_view text_key, const ReadReport& report,
                                         std::size_t cap) {
  std::vector<std::string> lines;
  const std::string head = "saved text \"" + std::string(text_key) + "\": ";
  // Limited by the cap, by what the report kept and by the real count, so the loop never reads
  // past the kept rejections.
  const std::size_t listed = std::min({cap, report.rejections.size(), report.rejected});
  for (std::size_t i = 0; i < listed; ++i) {
    const ReadRejection& r = report.rejections[i];
    lines.push_back(head + "rejected entry \"" + r.name + "\" (" + r.reason + ")");
  }
  // Covers entries beyond the cap as well as those never kept. With 12 rejected and 5 listed, the
  // last line speaks of 7 more, 12 in all.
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

namespace {

// A text as its table writes it; `reserve` is about its usual length.
std::string WriteText(SavedText text, const GameState& state, const ProgramState& program, std::size_t reserve) {
  // Entries come out in table order, one for each key in the table.
  EntryWriter w(reserve);
  for (const SavedKey& key : SavedKeys(text)) w.Add(key.name, key.Write(state, program));
  return w.Take();
}

// The writers that take no game state still walk the same tables.
const GameState& NoState() {
  // The money and services writers pass this default state, so a key in those tables must take its
  // value from the program state.
  static const GameState state;
  return state;
}

}  // namespace

// The moto and slot writers take the program state from Program(); the other three use the one
// they are given.
std::string SetPrefsMoto(const GameState& state) { return WriteText(SavedText::kMoto, state, Program(), 42 * 48); }

std::string SetPrefsSlot(const GameState& state) { return WriteText(SavedText::kSlot, state, Program(), 4096); }

std::string SetPrefsMoney(const ProgramState& program) {
  return WriteText(SavedText::kMoney, NoState(), program, LetterNames::kStandardSize * 40);
}

std::string SetPrefsOthers(const GameState& s, const ProgramState& program) {
  return WriteText(SavedText::kOthers, s, program, 2048);
}

std::string SetPrefsServices(const ProgramState& program) {
  return WriteText(SavedText::kServices, NoState(), program, 64);
}

// The clocks and counters are updated before any text is written, so that the texts carry the new
// values.
SavedTexts PrepareSave(GameState& state, ProgramState& program, UtcTime now, double process_seconds) {
  // The later of now and what was recorded before: a clock moved back never
  // takes the saved moment back with it.
  const int64_t now_minute = floor<minutes>(now.time_since_epoch()).count();
  const int64_t recorded = std::max(now_minute, state.recorded_minute.value_or(now_minute));
  state.recorded_minute = recorded;
  // From here total_minutes holds the calendar count of SaveMinuteCount. After a load it means
  // something else: the minutes passed since the save, as ReadOthersText sets it.
  state.total_minutes = SaveMinuteCount(UtcTime{floor<seconds>(minutes{recorded})});
  program.play_time += process_seconds;
  // played_counted is the part of this process's time already added. With it at 100, a save at 160
  // seconds adds 60, and a second save at 160 adds nothing.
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
  // ChooseSavedTexts splits this copy by position, so the order and the number of texts must match
  // there.
  program.playerpref_data =
      texts.moto + "#" + texts.slot + "#" + texts.money + "#" + texts.others + "#" + texts.services;
  return texts;
}

// ------------------------------------------------------------ readers ----

ReadReport ReadMotoText(std::string_view text, GameState& state) {
  // There is no program state in this target, so keys of the moto table may store into the game
  // state only; the slot table is read the same way.
  SavedTarget target{&state, nullptr};
  return ReadEntries(text, TableOf(SavedText::kMoto), target);
}

ReadReport ReadSlotText(std::string_view text, GameState& state) {
  SavedTarget target{&state, nullptr};
  return ReadEntries(text, TableOf(SavedText::kSlot), target);
}

ReadReport ReadMoneyText(std::string_view text, ProgramState& program) {
  // The name list is always the standard one: a damaged text can drop or
  // garble groups, never reorder or rename them.
  program.final_letters.BuildStandard();
  // All three amounts start from zero, so a group absent from the text ends up as zero instead of
  // keeping an earlier amount.
  program.money_letters = LetterMoney::Zero(program.final_letters);
  program.money_letters_total = LetterMoney::Zero(program.final_letters);
  program.money_persec_letters = LetterMoney::Zero(program.final_letters);
  SavedTarget target{nullptr, &program};
  ReadReport report = ReadEntries(text, TableOf(SavedText::kMoney), target);
  // A text with no usable entry gives the starting money. A single good entry is enough to keep
  // what was read.
  if (report.accepted == 0) FreshMoney(program);
  return report;
}

ReadReport ReadOthersText(std::string_view text, GameState& state, ProgramState& program, UtcTime now) {
  SavedTarget target{&state, &program};
  ReadReport report = ReadEntries(text, TableOf(SavedText::kOthers), target);
  // The minute count waits in the target until the whole text is read, because resolving it needs
  // the last connection date, which may come later in the text. Without a count, total_minutes and
  // recorded_minute stay as they were.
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
  SavedTarget target{nullptr, &program};
  return ReadEntries(text, TableOf(SavedText::kServices), target);
}

// A trial read into throwaway state: only the report survives. An unknown key comes back as one
// rejection, so it cannot be mistaken for an empty text.
ReadReport CheckSavedText(std::string_view key, std::string_view text) {
  GameState state;
  LetterNames names;
  ProgramState program(names);
  const UtcTime now = floor<seconds>(system_clock::now());
  for (SavedText t : kAllSavedTexts) {
    if (key != SavedTextKey(t)) continue;
    switch (t) {
      case SavedText::kMoto: return ReadMotoText(text, state);
      case SavedText::kSlot: return ReadSlotText(text, state);
      case SavedText::kMoney: return ReadMoneyText(text, program);
      case SavedText::kOthers: return ReadOthersText(text, state, program, now);
      case SavedText::kServices: return ReadServicesText(text, program);
    }
  }
  ReadReport report;
  Reject(report, key, "unknown saved text");
  return report;
}

// ------------------------------------------------------- minute counts ----

int SaveMinuteCount(UtcTime now) {
  // Counted from 1 January of the year before, so the result is at least a full year's minutes.
  // For 2 January 2024 00:10 it is 525600 for 2023, plus 1440, plus 10: 527050.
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
  // Starts one year ahead, so that a save made just after New Year is still found when the clock
  // has since gone back into December.
  const int y = YearOf(now);
  for (int save_year = y + 1; save_year > y - kMinuteYearsBack; --save_year) {
    const sys_days base = FirstOfYear(save_year - 1);
    const int64_t year_starts = (FirstOfYear(save_year) - base).count() * 24 * 60;
    const int64_t year_ends = (FirstOfYear(save_year + 1) - base).count() * 24 * 60;
    // Leap years decide which years fit. A count of 526000 suits a save in 2024, after the 525600
    // minutes of 2023, but not one in 2025, because 2024 alone has 527040.
    if (saved < year_starts || saved >= year_ends) continue;
    // Take the count 527050 read on 2 January 2024 at 01:00. As a save in 2025 it lies 525550
    // minutes ahead, too far for a clock set back, so the walk goes on; as a save in 2024 the gap
    // is 50 minutes.
    const int64_t gap = MinutesBetween(base, now) - saved;
    if (gap < 0 && -gap < kClockBackMinutes) return 0;
    // Capped at the largest int before the cast.
    if (gap >= 0) return static_cast<int>(std::min<int64_t>(gap, 2147483647));
  }
  // No year gives a usable moment, so no time counts as passed.
  return 0;
}

SaveMoment ResolveSaveMoment(int64_t saved, std::optional<CivilDate> last_connection, UtcTime now) {
  SaveMoment out;
  if (saved < 0) return out;
  const int y = YearOf(now);
  const int64_t now_minute = floor<minutes>(now.time_since_epoch()).count();
  // Each year a count fits gives one possible moment of the save, a year apart, latest first.
  std::vector<int64_t> moments;
  // The same walk over the years as in MinutesSinceSave, but it collects every moment that fits,
  // as minutes since the epoch. Both picks below depend on the latest-first order.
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
    // Suppose the moments fall in March of 2023, 2024 and 2025, the date is 1 March 2024 and now
    // is June 2024. 2025 goes to `ahead`, 2024 to `past`, and 2023 is dropped for being older than
    // the date.
    std::optional<int64_t> past, ahead;
    for (int64_t m : moments) {
      if (m < day_starts) continue;
      if (m <= now_minute) {
        if (!past) past = m;  // the latest one not after now
      } else {
        ahead = m;  // ends on the earliest one after now
      }
    }
    // A moment already reached wins over one still ahead.
    if (past) {
      out.recorded_minute = *past;
      out.minutes_since = static_cast<int>(std::min<int64_t>(now_minute - *past, 2147483647));
      return out;
    }
    // No time counts as passed, but the later moment is kept as recorded. PrepareSave takes the
    // larger of the two, so further saves stay at that moment until the clock catches up.
    if (ahead) {
      out.recorded_minute = *ahead;
      out.minutes_since = 0;
      return out;
    }
  }
  // No date to go by (a save that never had one): the count alone decides.
  out.minutes_since = MinutesSinceSave(saved, now);
  // Also reached when there is a date but every fitting moment lies before it.
  out.recorded_minute = now_minute - out.minutes_since;
  // A result of 0 can mean that the clock went back. In that case a moment less than
  // kClockBackMinutes ahead is the save's own and is recorded in place of now.
  for (int64_t m : moments)
    if (m > now_minute && m - now_minute < kClockBackMinutes && out.minutes_since == 0) out.recorded_minute = m;
  return out;
}

// ------------------------------------------------------- start-up rules ----

SavedTextChoice ChooseSavedTexts(std::string_view copy, double play_time, const StoreTexts& store) {
  // The in-memory copy wins only if it splits into five texts and its PlayTime is greater than
  // play_time; every other case takes the store's texts. Log lines are collected in the result and
  // printed by LoadSavedGame.
  SavedTextChoice choice;
  // Adds to the same log, so a reason pushed before the call stays in front of this line.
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
    // A sixth piece already proves the copy wrong, so splitting stops there.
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
  // Looks for PlayTime alone and stores nothing into the game, since the source is not decided
  // yet. An entry whose number cannot be read is passed over.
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
  // A tie goes to the store: 120 against 120 reads the store, while 120 against a copy at 180 uses
  // the copy.
  if (play_time >= *copy_time) return from_store(SavedTextSource::kStoreNewer, "get local save data 2");
  // The pieces are views into the copy, so they are turned into strings of their own. The services
  // text served only for the comparison and is not passed on.
  choice.source = SavedTextSource::kMemoryCopy;
  choice.texts = {std::string(pieces[0]), std::string(pieces[1]), std::string(pieces[2]),
                  std::string(pieces[3])};
  choice.log.push_back("get cloud save data");
  return choice;
}

std::string FillMotoKeys(GameState& state) {
  state.list_motos = MotoNames();
  state.video_moto = "Moto1";
  // Worked out before Fill runs, so it rests on the saved statuses. The last model in list order
  // that is not locked wins; the name stays empty if there is none.
  std::string highest;
  for (const std::string& model : state.list_motos)
    if (ValueOr(state.moto_status, model + "Status", 0) != ToInt(MotoStatus::kLocked)) highest = model;  // as saved
  // Has to come before the loop below, where at() throws if a model has no status key.
  for (const SavedKey& key : SavedKeys(SavedText::kMoto)) key.Fill(state);
  const auto catalogue = MotoCatalogue();
  for (int n = 1; n <= kMotoModels; ++n) {
    const std::string& model = state.list_motos[n - 1];
    // The screws always come from the catalogue, whatever the save held. If several models have
    // the video status, the last one becomes video_moto; with none it stays "Moto1".
    state.moto_screws[model + "Screws"] = catalogue[n - 1].screws;
    if (state.moto_status.at(model + "Status") == ToInt(MotoStatus::kVideo)) state.video_moto = model;
  }
  return highest;
}

// Without a row for this model nothing changes and the result is false. With one, the row's boxes
// and statuses replace what was loaded or filled.
bool ApplyUnlockCorrection(GameState& state, std::string_view highest_unlocked) {
  const UnlockCorrection* row = FindUnlockCorrection(highest_unlocked);
  if (!row) return false;
  state.free_box = std::string(row->free_box);
  state.rewarded_box = std::string(row->rewarded_box);
  state.money_box = std::string(row->money_box);
  // Blank names in a row are skipped; otherwise they would create a bare "Status" key.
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
  for (const SavedKey& key : SavedKeys(SavedText::kSlot)) key.Fill(s);
}

void FreshMoney(ProgramState& program) {
  // The name list is built first because the zero amounts are made from it. The balance and the
  // total both start at 20 K, income per second at zero.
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
    // Only an upgrade the save already held at 1 goes on to the factor check. The exact comparison
    // works because "1.9" reads as the same float as 1.9f, and it cannot match again once the
    // factor is replaced.
    if (added || it->second != 1) continue;
    // Older saves hold the ninth upgrades at 1.9; they are worth 1.5 and 2.5.
    if (name == "Speed9" && s.velocity_factor == 1.9f) s.velocity_factor = 1.5f;
    if (name == "Earning9" && s.earning_factor == 1.9f) s.earning_factor = 2.5f;
  }
}

void FillGuideKeys(GameState& s) {
  s.list_guide = GuideNames();
  // try_emplace leaves saved values alone, so a name the save did not know simply starts at 0. The
  // fidelity days below work the same way.
  for (const std::string& name : s.list_guide) s.guide.try_emplace(GuideKey(name), 0);
}

void FillFidelityKeys(GameState& s) {
  s.list_fidelitydays = FidelityDayNames();
  for (const std::string& day : s.list_fidelitydays) s.fidelity_reward_status.try_emplace(FidelityKey(day), 0);
}

// Each text is read before its keys are filled, so saved values win and filling only completes
// them. An empty text is skipped and leaves its report empty.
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
  // The order matters: the correction needs the highest unlocked model that FillMotoKeys returns,
  // and it must run after the fill so that its statuses are the final ones.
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

  // These run last, once all the texts are in; the equipment step compares factors that must
  // already have their saved values.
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
  // Month first and padded with zeros: 5 January 2024 becomes "01/05/2024".
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
  return buf;
}

std::optional<CivilDate> ParseShortDate(std::string_view text) {
  // Reads at most max_digits digits and leaves `pos` after them. In "123/..." it stops before the
  // 3, and the check for "/" then fails. Four digits at most also means the int cannot overflow.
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
  // The digit checks alone would let 02/30 through; ok() tests the real calendar, so 02/29/2024
  // passes and 02/29/2023 does not.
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
      // An unreadable date is replaced by today and grants nothing now; the next new day can come
      // tomorrow.
      out.date_unreadable = true;
      s.last_connection_date = ShortDateText(today);
      last = today;
    }
  }
  out.log.push_back("last connection date: " + ShortDateText(last));
  // Only a later date counts, and any gap is one new day: ten days away earn a single reward.
  out.new_day = today > last;

  // While airplane_started is set, no reward is given and the saved date does not move, so the
  // day's reward is still due at a later start.
  if (!s.airplane_started && out.new_day) {
    out.log.push_back("nuevo día consecutivo");
    // Raises the first day still at 0 to 1 and stops there. Once no day is left at 0, nothing is
    // granted.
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
    // Set to 3 rather than increased, so videos left over from earlier days do not pile up.
    s.roulette_pending_videos = 3;
    out.roulette_refilled = true;
  }
  // Never an earlier date than the one saved: a clock moved back and then
  // set right again must not make a second new day.
  if (!s.airplane_started && (today > last || !s.last_connection_date)) s.last_connection_date = ShortDateText(today);
  out.log.push_back("new last_connection_date: " + s.last_connection_date.value_or(""));
  return out;
}

// Gives nothing unless the absence is longer than the minimum; exactly the minimum is not enough.
// Longer absences are cut to the maximum. It relies on total_minutes as the load left it, before a
// save overwrites it with the calendar count.
std::optional<int> OfflineBonusMinutes(const GameState& s, bool motos_running) {
  if (s.airplane_started || !motos_running || s.total_minutes <= GameState::min_minutes_bonification)
    return std::nullopt;
  return std::min(s.total_minutes, GameState::max_minutes_bonification);
}

}  // namespace motos

// The saved game: five texts ("moto", "slot", "money", "others",
// "services"), each a list of "name:value" entries joined by "|". This file
// holds the writers (state -> text), the readers (text -> state), and the
// pure rules of start-up that decide where the texts come from, fill what a
// save lacks, and apply the date-driven daily rules. "Now" is always a
// parameter, so every rule can be run for any moment.
//
// Readers never fail as a whole. Every entry is checked on its own: a valid
// entry is loaded, a damaged one (no ":" or more than one, a name the game
// never writes, a repeated name, a value of the wrong form or range, an
// overlong name or value) is rejected and listed in the returned report.
// Each reader runs in time linear in the text's length.
//
// Money: the group name list is always the standard 682-name list in its
// standard order, whatever the text holds. An entry whose group is not a
// standard name is rejected, groups the text lacks are 0, and a money text
// with no valid entry at all counts as empty (the fresh starting amount).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "core/saved_keys.h"

namespace motos {

using UtcTime = std::chrono::sys_seconds;

// ------------------------------------------------------------ reports ----

struct ReadRejection {
  std::string name;    // entry name, cut to a printable length
  std::string reason;  // "unknown name", "repeated name", "not an integer", ...
};

struct ReadReport {
  // Only the first kKeptRejections are kept; `rejected` counts them all.
  static constexpr std::size_t kKeptRejections = 100;
  std::vector<ReadRejection> rejections;
  std::size_t rejected = 0;
  std::size_t accepted = 0;
  bool Clean() const { return rejected == 0; }
};

// Log lines for a report: one per rejected entry up to `cap`, then one
// summary line for the rest. Empty for a clean report.
std::vector<std::string> ReadReportLines(std::string_view text_key, const ReadReport& report,
                                         std::size_t cap = 20);
void LogReadReport(std::string_view text_key, const ReadReport& report);

// ------------------------------------------------------------ writers ----

std::string SetPrefsMoto(const GameState& state);
std::string SetPrefsSlot(const GameState& state);
std::string SetPrefsMoney(const ProgramState& program);
std::string SetPrefsOthers(const GameState& state, const ProgramState& program);
std::string SetPrefsServices(const ProgramState& program);

struct SavedTexts {
  std::string moto, slot, money, others, services;
};

// Steps of a save that touch the state: total_minutes becomes the minute
// count of `now`, play_time grows by the process's running seconds, the five
// texts are built in order and joined with "#" into playerpref_data. The
// caller writes the texts to the store and saves it.
SavedTexts PrepareSave(GameState& state, ProgramState& program, UtcTime now,
                       double process_seconds);

// ------------------------------------------------------------ readers ----

ReadReport ReadMotoText(std::string_view text, GameState& state);
ReadReport ReadSlotText(std::string_view text, GameState& state);
// Rebuilds final_letters (standard list) and the three amounts.
ReadReport ReadMoneyText(std::string_view text, ProgramState& program);
// TotalMinutes becomes the minutes since the save, measured at `now`.
ReadReport ReadOthersText(std::string_view text, GameState& state, ProgramState& program,
                          UtcTime now);
ReadReport ReadServicesText(std::string_view text, ProgramState& program);

// Runs the reader of one store key on scratch state; for the save tool.
ReadReport CheckSavedText(std::string_view key, std::string_view text);

// ------------------------------------------------------- minute counts ----

// Whole minutes from 1 January 00:00 UTC of (the year of `now` - 1) to now.
int SaveMinuteCount(UtcTime now);
// Minutes from a save whose minute count was `saved` until `now`, resolving
// the year of the save (the count carries no year of its own). Never
// negative. 0 when the save lies ahead of now by less than half a year (the
// clock was moved back: nothing was missed, and the next save records the
// time as it now is), and when no year back to kMinuteYearsBack fits the
// value (a real count always lies within the year after its base year).
inline constexpr int kMinuteYearsBack = 4;
// A count lies within two (leap) years of its base.
inline constexpr int kMaxMinuteCount = 2 * 366 * 24 * 60;
inline constexpr int64_t kClockBackMinutes = 365 * 24 * 60 / 2;
int MinutesSinceSave(int64_t saved, UtcTime now);



// ------------------------------------------------------- start-up rules ----

struct StoreTexts {
  std::string moto, slot, money, others;
};

enum class SavedTextSource {
  kStore,        // no usable in-memory copy: "get local save data"
  kStoreNewer,   // the copy is not newer than play_time: "get local save data 2"
  kMemoryCopy,   // the in-memory copy is newer: "get cloud save data"
};

struct SavedTextChoice {
  SavedTextSource source = SavedTextSource::kStore;
  StoreTexts texts;
  std::vector<std::string> log;  // lines to log, in order
};

// Where the four texts come from (store or the in-memory copy). A copy that
// is not five "#"-joined pieces or lacks a readable PlayTime is not trusted:
// the store's texts are used and a line says why.
SavedTextChoice ChooseSavedTexts(std::string_view playerpref_data, double play_time,
                                 const StoreTexts& store);

// Fills list_motos, the screws prices and every missing moto key from the
// catalogue; video_moto becomes the last model of status 3. Returns the last
// model whose status came from the save and is not 0 ("" when none).
std::string FillMotoKeys(GameState& state);
// The correction by highest unlocked model; false when no row applies.
bool ApplyUnlockCorrection(GameState& state, std::string_view highest_unlocked);
// Every missing slot and line key gets its fresh-game value.
void FillSlotKeys(GameState& state);
// Fresh amounts: 20,000 in balance and total, income 0, standard names.
void FreshMoney(ProgramState& program);
// Missing equipment keys get 0; a bought ninth speed or earning upgrade
// with a factor of exactly 1.9 moves the factor to 1.5 or 2.5.
void FillEquipmentKeys(GameState& state);
void FillGuideKeys(GameState& state);
void FillFidelityKeys(GameState& state);

struct LoadOutcome {
  SavedTextChoice choice;
  ReadReport moto, slot, money, others;
  std::string highest_unlocked;
  bool corrected = false;
};

// The state-only steps of scene start in their order: catalogue, choice of
// texts, moto text and its filling, correction, slot text or defaults, money
// text or fresh amounts, others text, equipment, guide and daily-reward
// keys. Logs what start-up logs, and each text's rejected entries.
LoadOutcome LoadSavedGame(GameState& state, ProgramState& program, const StoreTexts& store,
                          UtcTime now);

// ------------------------------------------------------------- dates ----

struct CivilDate {
  int year = 1;
  int month = 1;
  int day = 1;
  auto operator<=>(const CivilDate&) const = default;
};

CivilDate UtcDate(UtcTime now);
// "MM/dd/yyyy", as the invariant culture writes a short date.
std::string ShortDateText(CivilDate date);
// Accepts M/d/yyyy with one- or two-digit month and day; a real calendar date.
std::optional<CivilDate> ParseShortDate(std::string_view text);

struct SaveMoment {
  int minutes_since = 0;                   // time away, never negative
  std::optional<int64_t> recorded_minute;  // the save's moment, minutes since 1970 UTC
};
// The moment of a save from its minute count and the saved last connection
// date, which carries the year the count lacks: the save came after the
// start that set that date. A moment after now is a clock moved back (no
// time away); a save 6 to 12 months old is time away. Without a date, as
// MinutesSinceSave.
SaveMoment ResolveSaveMoment(int64_t saved, std::optional<CivilDate> last_connection, UtcTime now);

struct DailyOutcome {
  bool date_unreadable = false;      // the saved date was replaced by today
  bool new_day = false;              // today is later than the last date
  std::string granted_day;           // "Day3" when a daily reward became ready
  bool roulette_refilled = false;
  std::vector<std::string> log;      // lines to log, in order
};

// The daily rules of scene start: read the last connection date (an
// unreadable one becomes today, a missing one counts as long ago), make the
// next daily reward ready on a new day when started online, refill the
// roulette videos on a new day, and move the date to today when online.
DailyOutcome ApplyDailyRules(GameState& state, UtcTime now);

// The offline bonus opens with this many minutes, or not at all (nullopt).
std::optional<int> OfflineBonusMinutes(const GameState& state, bool motos_running);

}  // namespace motos

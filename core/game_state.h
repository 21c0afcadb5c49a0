// The game's durable state. GameState is the record the game manager holds
// for one scene; ProgramState holds what outlives a reload of the scene (the
// amounts, the settings, the in-memory copy of the last save), one per
// process. Other behaviours read and write the fields directly.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/letter_money.h"

namespace motos {

// Keyed maps use text keys such as "Moto7Status" or "GuideTurbo2".
template <class T>
using KeyedMap = std::map<std::string, T, std::less<>>;

// Key builders: prefix, number in decimal without leading zeros, field.
std::string MotoKey(int n, std::string_view field);   // MotoKey(3, "Price") = "Moto3Price"
std::string SlotKey(int n, std::string_view field);   // SlotKey(5, "Status") = "Slot5Status"
std::string LineKey(int n);                           // "Line" + n + "Status"
std::string EquipmentKey(std::string_view name);      // "Equipment" + name
std::string GuideKey(std::string_view name);          // "Guide" + name

// The tutorial's steps, in the order the saves list them. Their names
// ("Welcome", "Merge5", ...) are in one table (core/catalogue.cpp), and the
// saved key is "Guide" + name, exactly as ever.
enum class GuideStep : int {
  kWelcome,
  kRun,
  kRun5,
  kSprint,
  kSprint2,
  kSprint5,
  kMerge,
  kMerge5,
  kStore,
  kStore2,
  kStore5,
  kLastBuyed,
  kLastBuyed2,
  kLastBuyed5,
  kWheels,
  kWheels5,
  kScrews,
  kScrews5,
  kInsects,
  kInsects2,
  kInsects5,
  kTurbo,
  kTurbo2,
  kTurbo5,
  kMenu,
  kMenu5,
  kGarbage,
  kMission,
  kMission5,
  kRoulette,
  kRoulette5,
  kMeteorology,
  kMeteorology2,
  kMeteorology5,
};
inline constexpr int kGuideSteps = static_cast<int>(GuideStep::kMeteorology5) + 1;
std::string_view GuideStepName(GuideStep step);
// The step of a name ("Store" -> kStore); nullopt for a name of no step.
std::optional<GuideStep> GuideStepNamed(std::string_view name);
const std::string& GuideKey(GuideStep step);  // "Guide" + its name, made once
std::string FidelityKey(std::string_view day);        // "Fidelity" + day

// Value of a key, or `fallback` when the map lacks it (never inserts).
template <class T>
T ValueOr(const KeyedMap<T>& map, std::string_view key, T fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

struct ProgramState {
  static constexpr int max_slots = 15;
  static constexpr int min_slots = 3;
  static constexpr int max_lines = 10;
  static constexpr int min_lines = 3;

  // The program's state uses the game's process-wide name list; tests may
  // hand in a list of their own.
  ProgramState();
  explicit ProgramState(LetterNames& names);
  ProgramState(const ProgramState&) = default;
  // Copies values; keeps pointing at its own name list.
  ProgramState& operator=(const ProgramState& other);

  std::string installer_name;
  LetterNames& final_letters;
  LetterMoney money_letters;
  LetterMoney money_letters_total;
  LetterMoney money_persec_letters;
  int settings_sounds = 1;
  int settings_music = 1;
  // Empty until the first save of the process.
  std::string playerpref_data;
  // The box queue's text of that save (core/box_queue_text.h), read with the copy.
  std::string box_queue_data;
  double play_time = 0;
  bool ads = true;
  // Seconds of game clock actually played, over every run (the profile shows
  // it; play_time above only orders saved copies and grows faster).
  double played_seconds = 0;
  // The process's seconds already counted into played_seconds.
  double played_counted = 0;
  // The player was told the saved game could not be read (once a process:
  // a restart reloads the scene, not the store).
  bool damaged_store_notice_shown = false;
};

// The one instance of the process.
ProgramState& Program();

struct GameState {
  GameState();

  // Catalogue lists. The constructor fills them already so the record is
  // never half built; start-up fills them again in its own steps.
  std::vector<std::string> list_motos;
  std::vector<std::string> list_equipment;
  std::vector<std::string> list_guide;
  std::vector<std::string> list_fidelitydays;
  std::vector<std::string> letters;  // "A" .. "Z"
  std::string decimal_separator = ".";

  // Per-model, per-slot, per-line and per-name maps. Entries are never
  // erased: a rider writes its saved place through pointers to its slot's.
  KeyedMap<int> moto_status;
  KeyedMap<std::string> moto_letter;
  KeyedMap<float> moto_price;
  KeyedMap<int> moto_screws;
  KeyedMap<int> slot_status;
  KeyedMap<std::string> slot_moto;
  KeyedMap<int> slot_moto_running;
  KeyedMap<float> slot_moto_position_x;
  KeyedMap<float> slot_moto_position_y;
  KeyedMap<float> slot_moto_target_position_x;
  KeyedMap<float> slot_moto_target_position_y;
  KeyedMap<float> slot_moto_percentage;
  KeyedMap<int> line_status;
  KeyedMap<int> equipment;
  KeyedMap<int> guide;
  KeyedMap<int> fidelity_reward_status;

  // Factors, currencies and counters.
  float velocity_factor = 1;
  float earning_factor = 1;
  float discount_factor = 1;
  float turbo_time = 0;
  float turbo_factor = 1;
  int screws_save = 0;
  double screws_save_total = 0;
  int wheels_save = 0;
  double wheels_save_total = 0;
  int level = 0;
  float level_progress = 0;
  int unlock_motos = 1;
  double merges_done = 0;
  double videos_seen = 0;
  double smashed_insects = 0;
  double sprints_done = 0;
  // Minutes since the last save once start-up has run; at save time the
  // absolute minute count that goes into the save.
  int total_minutes = 0;
  // The moment the loaded save (or this session's last save) recorded, in
  // whole minutes since 1970 UTC; a save never records an earlier one, so a
  // clock moved back cannot make time away count twice. Not saved itself.
  std::optional<int64_t> recorded_minute;
  std::string last_buyed = "Moto1";
  std::string free_box = "Moto1";
  std::string rewarded_box = "Moto1";
  std::string money_box = "Moto1";
  std::string video_moto = "Moto1";

  // Missions, exchanges and daily state.
  int max_mission_unlock = 1;
  int max_mission_merge = 100;
  int max_mission_smash = 50;
  int max_mission_watch = 5;
  int mission_unlock = 0;
  int mission_merge = 0;
  int mission_smash = 0;
  int mission_watch = 0;
  int alert_flag = 0;
  bool exchange_line1 = true;
  bool exchange_line2 = true;
  bool exchange_slot1 = true;
  bool exchange_slot2 = true;
  bool exchange_slot3 = true;
  int roulette_pending_videos = 3;
  // Short date text "MM/dd/yyyy" of the last connected start; nullopt when
  // no date was ever set (it then counts as long ago).
  std::optional<std::string> last_connection_date;
  // The first rewarded-video offer of an insect has been shown: its close
  // button's hand and the pickup's instant hurry run once, before it. Saved
  // after the guide flags as "FirstOfferShown"; older saves read as not shown.
  bool first_offer_shown = false;

  // Timers: whole seconds of game time.
  int next_insect = 25;
  int next_insect_secs = 45;
  int next_interstitial = 120;
  int next_interstitial_secs = 120;
  int next_pointer = 5;
  int next_pointer_secs = 10;
  int next_pointer_store = 30;
  int next_pointer_store_secs = 60;
  int next_pointer_turbo = 60;
  int next_pointer_turbo_secs = 60;
  bool show_interstitial = false;

  // Insects and weather.
  std::vector<int> insects;
  int insects_amount = 10;
  bool insect_reward = false;
  bool creating_insects = false;
  bool insect_killed = false;
  std::string meteorology_name;  // "Rain", "Snow" or ""

  // Offline bonus limits.
  static constexpr int max_minutes_bonification = 120;
  static constexpr int min_minutes_bonification = 5;

  bool airplane_started = false;

  // A tutorial step's value in `guide` (0 when it lacks the step). Read
  // several times a frame, so the entry found once is kept: entries of
  // `guide` are only ever added or set, never removed, and a std::map entry
  // stays where it is while it exists.
  int GuideValue(GuideStep step) const;

 private:
  struct GuideEntries {
    GuideEntries() = default;
    // A copied state points into its own map: it finds its entries afresh.
    GuideEntries(const GuideEntries&) {}
    GuideEntries& operator=(const GuideEntries&) {
      entry.fill(nullptr);
      size = 0;
      return *this;
    }
    std::array<const int*, kGuideSteps> entry{};
    std::size_t size = 0;  // guide.size() when they were found
  };
  mutable GuideEntries guide_entries_;
};

inline int GameState::GuideValue(GuideStep step) const {
  // A changed size (a step added) finds them all again.
  if (guide_entries_.size != guide.size()) {
    guide_entries_.entry.fill(nullptr);
    guide_entries_.size = guide.size();
  }
  const int*& e = guide_entries_.entry[static_cast<std::size_t>(step)];
  if (!e) {
    auto it = guide.find(GuideKey(step));
    if (it == guide.end()) return 0;
    e = &it->second;
  }
  return *e;
}

}  // namespace motos

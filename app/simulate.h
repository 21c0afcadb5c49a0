// "motos simulate": the player bot (app/sim_bot.h) plays the real game
// headless for hours of game clock, in stays and times away as its style
// says, and writes a row of progress every game minute.
//
// The game's wall clock is the simulator's own (core/wall_clock.h): a stay
// away moves it on without running frames, and the next stay starts the game
// afresh as a new process would, so the offline bonus and the daily rules
// play as they do on a phone. A run repeats exactly with its seed.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace motos {

struct SimRow {
  std::string style;
  int minute = 0;       // game-clock minutes since the first start
  bool playing = false; // the game was open during this minute
  int highest_model = 0;
  int models_unlocked = 0;  // models for sale (money, screws or video)
  std::string balance, total, income;  // letter money as the counters show it
  double balance_log10 = -1, total_log10 = -1, income_log10 = -1;
  int level = 0, screws = 0, wheels = 0, riders = 0;
  double turbo_s = 0;
};

struct SimSummary {
  std::string style;
  // Game-clock seconds to the first Moto5, Moto10, Moto20, Moto30, Moto42; < 0: not reached.
  std::vector<double> reach;
  int stalls = 0;             // stretches of 10 playing minutes without an income rise
  int longest_stall = 0;      // minutes
  int first_stall_model = 0;  // highest model when the first stall began (0: none)
  double first_new_model_s = -1;  // seconds of play from the introduction's end to the first Moto2
  double wall_seconds = 0;
  long long taps = 0, drags = 0, purchases = 0;  // what the bot did
  unsigned seed = 0;
  double hours = 0;
  double played_s = 0;  // seconds the game was open
  long long videos = 0, sprints = 0;
  long long screws_earned = 0, screws_spent = 0, wheels_earned = 0, wheels_spent = 0;
  // Each source's share of the money earned, in the order of IncomeSource.
  std::vector<double> income_share;
};

// The names of the income shares' columns (laps, offline, videos, ...).
std::vector<std::string> SimIncomeSources();

inline const std::vector<int>& SimMilestones() {
  static const std::vector<int> m{5, 10, 20, 30, 42};
  return m;
}

struct SimOptions {
  double hours = 8;
  unsigned seed = 1;
  std::string style = "active";  // a style, or style:ON/OFF (minutes on and away)
  int video_cap = -1;             // rewarded videos per stay; < 0: the style's own
  std::string work_dir;   // the bot's player folder (emptied first)
  std::string data_root;  // "" for the built-in data folder
  // Called about every game minute with the share done (0..1).
  std::function<void(double)> progress;
};

// Plays one style; the rows in `rows`, one per game minute.
SimSummary Simulate(const SimOptions& opts, std::vector<SimRow>* rows);

// The CSV text of rows (a header line first).
std::string SimCsv(const std::vector<SimRow>& rows);
// One run's summary as a CSV line; SimSummaryCsvHeader() names the columns.
std::string SimSummaryCsvHeader();
std::string SimSummaryCsvRow(const SimSummary& s);
// Reads lines written by SimSummaryCsvRow (the header skipped); false on a damaged file.
bool ParseSimSummaryCsv(const std::string& text, std::vector<SimSummary>* out);
// The summary table of styles, as the terminal shows it.
std::string SimSummaryTable(const std::vector<SimSummary>& s);

// The command: "simulate --hours H --seed S --out DIR [--style S[,S...]]"
// (args without "simulate"). Exit status as the program's.
int RunSimulateCommand(const std::vector<std::string>& args);
const char* SimulateHelp();

}  // namespace motos

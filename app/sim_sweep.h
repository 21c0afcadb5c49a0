// Sweeps of the balancing simulator: every seed of a range for every chosen
// style, each run a process of its own (this program's "simulate" for one
// seed, with its own player folder and clock), as many at once as asked, and
// the spread over the seeds: percentiles of the game time to each milestone,
// and a band from the 10th to the 90th percentile over the game clock.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "app/simulate.h"

namespace motos {

struct SweepOptions {
  std::string exe;  // the motos program; "" for this one
  std::vector<std::string> styles;
  unsigned first_seed = 1, last_seed = 1;
  double hours = 8;
  int jobs = 1;
  int video_cap = -1;
  std::string game_data;  // "" for the built-in data folder
  std::string out;        // runs go in out/runs/STYLE/seed-N
  bool show_progress = true;
};

// Over a game-clock minute: the 10th, 50th and 90th percentile of the runs.
struct SweepBand {
  std::string label;
  int minute = 0;
  std::array<double, 3> total_log10{}, model{};
};

struct SweepStats {
  std::string style;
  int runs = 0;
  // Per milestone: game seconds at the 10th, 50th and 90th percentile
  // (< 0: that share of runs never got there), and the runs that never did.
  std::vector<std::array<double, 3>> reach;
  std::vector<int> never;
  double stalls_per_hour = 0;  // per hour with the game open
  std::vector<double> income_share;  // the mean over the runs, per source
  double screws_earned = 0, screws_spent = 0, wheels_earned = 0, wheels_spent = 0, videos = 0;  // means
};

struct SweepResult {
  std::vector<SimSummary> runs;  // style by style, seed by seed
  std::vector<SweepStats> stats;
  std::vector<SweepBand> bands;
  double wall_seconds = 0;
};

// The q-quantile (0..1, linear between ranks) of game times where < 0 means
// never: a quantile that falls among the never-reached is < 0 too.
double SimPercentile(std::vector<double> v, double q);
SweepStats SweepStatsOf(const std::string& style, const std::vector<SimSummary>& runs);

// Plays the sweep; false with a reason when a run failed.
bool RunSweep(const SweepOptions& o, SweepResult* out, std::string* error);

// summary.csv of a sweep: one row per style.
std::string SweepSummaryCsv(const std::vector<SweepStats>& stats);
std::string SweepSummaryTable(const std::vector<SweepStats>& stats);
// bands.csv: label, minute, percentiles of money (log10) and of the highest model.
std::string SweepBandsCsv(const std::vector<SweepBand>& bands);
// The milestones' percentiles before and after, style by style.
std::string SweepCompareCsv(const std::vector<SweepStats>& before, const std::vector<SweepStats>& after);
std::string SweepCompareTable(const std::vector<SweepStats>& before, const std::vector<SweepStats>& after);

}  // namespace motos

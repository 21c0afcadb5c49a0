// The balancing simulator: a bot plays the real game from a new game; its
// rows repeat with the seed, and an active player meets the pacing targets
// of data/MODELS.md.
#include "app/simulate.h"

#include "app/sim_bot.h"
#include "app/sim_sweep.h"
#include "app/game_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/log.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

struct SimDir {
  SimDir() {
    SetLogToStderr(false);
    std::string pattern = (fs::temp_directory_path() / "motos-sim-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~SimDir() { fs::remove_all(path); }
  std::string path;
};

SimSummary Play(const std::string& style, double hours, unsigned seed, const std::string& dir,
               std::vector<SimRow>* rows) {
  SimOptions o;
  o.hours = hours;
  o.seed = seed;
  o.style = style;
  o.work_dir = dir;
  return Simulate(o, rows);
}

// A casual player's stay, time away (offline bonus, a restart of the game)
// and a second stay: the same seed gives the same rows.
TEST(Simulate, TheSameSeedGivesTheSameRows) {
  SimDir dir;
  std::vector<SimRow> first, second;
  Play("casual", 2.3, 7, dir.path, &first);
  Play("casual", 2.3, 7, dir.path, &second);
  ASSERT_EQ(first.size(), static_cast<size_t>(2.3 * 60) + 1) << "a row every game minute, the start included";
  std::string a = SimCsv(first), b = SimCsv(second);
  EXPECT_EQ(a, b);
  // It played: a stay, time away, then a second stay that starts richer than the first ended
  // (the offline bonus) or at least where it left off.
  EXPECT_TRUE(first[5].playing);
  EXPECT_FALSE(first[60].playing);
  EXPECT_TRUE(first[125].playing);
  EXPECT_GE(first[5].highest_model, 3);
  EXPECT_GE(first[125].total_log10, first[14].total_log10);
}

// data/MODELS.md's early targets for active play, and no stall.
TEST(Simulate, ActivePlayMeetsTheEarlyPacingTargets) {
  // Under the sanitizers the game runs about ten times slower: there the
  // first quarter hour's targets only; the release run plays the two hours.
#ifdef MOTOS_SANITIZED
  constexpr double kHours = 0.25;
#else
  constexpr double kHours = 2;
#endif
  SimDir dir;
  std::vector<SimRow> rows;
  SimSummary s = Play("active", kHours, 1, dir.path, &rows);
  SCOPED_TRACE("\n" + SimSummaryTable({s}));
  ASSERT_GE(s.first_new_model_s, 0);
  EXPECT_LT(s.first_new_model_s, 10) << "the first new model in under 10 s";
  ASSERT_GE(s.reach[0], 0);
  EXPECT_LT(s.reach[0], 5 * 60) << "Moto5 within five minutes";
  EXPECT_EQ(s.stalls, 0);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kHours * 60) + 1);
  if (kHours < 2) return;
  ASSERT_GE(s.reach[1], 0) << "Moto10 within two hours";
  // Seeded runs of the same game land 38 to 48 minutes apart from one
  // another (seeds 1 to 5), so the bound leaves room for that spread.
  EXPECT_GT(s.reach[1], 35 * 60) << "Moto10 in about an hour, not much sooner";
  EXPECT_LT(s.reach[1], 80 * 60) << "Moto10 in about an hour, not much later";
  EXPECT_GE(rows.back().riders, 3) << "the best motos ride at the end";
}

TEST(Simulate, BadCommandLinesAreRefusedWithExitTwo) {
  SimDir dir;
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"--hours", "8", "--seed", "1"}},                          // no --out
      {{"--hours", "-1", "--out", dir.path}},                     // not above 0
      {{"--hours", "x", "--out", dir.path}},                      //
      {{"--seed", "1.5", "--out", dir.path}},                     //
      {{"--style", "speedy", "--out", dir.path}},                 // unknown style
      {{"--style", "active,", "--out", dir.path, "--bogus"}},     //
      {{"--seeds", "5-2", "--out", dir.path}},                    // a backwards range
      {{"--seeds", "0", "--out", dir.path}},                      // no seeds
      {{"--jobs", "0", "--seeds", "3", "--out", dir.path}},       //
      {{"--style", "casual:15", "--out", dir.path}},              // a plan needs on/off
      {{"--style", "casual:x/5", "--out", dir.path}},             //
      {{"--videos", "-1", "--out", dir.path}},                    //
  };
  for (auto& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    EXPECT_EQ(RunSimulateCommand(c.args), 2) << line;
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.path) / "progress.csv"));
}

TEST(Simulate, AnotherDataFolderIsCheckedBeforePlay) {
  SimDir dir;
  std::string empty = dir.path + "/no-tables";
  fs::create_directories(empty);
  EXPECT_EQ(RunSimulateCommand({"--game-data", empty, "--hours", "0.1", "--out", dir.path}), kExitBadGameData);
  EXPECT_EQ(RunSimulateCommand({"--compare", empty, "--hours", "0.1", "--out", dir.path}), kExitBadGameData);
  EXPECT_FALSE(fs::exists(fs::path(dir.path) / "progress.csv"));
}

TEST(Simulate, SessionPlansAndStyles) {
  BotHabits h;
  std::string why;
  ASSERT_TRUE(BotHabits::Parse("casual:20/40", &h, &why)) << why;
  EXPECT_EQ(h.style, "casual");
  EXPECT_EQ(h.visit_minutes, 20);
  EXPECT_EQ(h.away_minutes, 40);
  ASSERT_TRUE(BotHabits::Parse("idle:30/0", &h, &why));
  EXPECT_LT(h.visit_minutes, 0) << "no time away: the player never leaves";
  for (const char* bad : {"fast", "casual:", "casual:0/10", "casual:10/", "casual:10/5x"})
    EXPECT_FALSE(BotHabits::Parse(bad, &h, &why)) << bad;
}

// Percentiles where a run that never got there counts as later than any.
TEST(Simulate, PercentilesCountTheNeverReachedAsLast) {
  struct Case {
    std::vector<double> v;
    double q, want;
  } cases[] = {
      {{10, 20, 30, 40, 50}, 0.5, 30},
      {{50, 10, 40, 20, 30}, 0.1, 14},  // linear between ranks, order of the input free
      {{10, 20, 30, 40, -1}, 0.5, 30},
      {{10, 20, 30, 40, -1}, 0.9, -1},  // the 90th percentile among the never-reached
      {{-1, -1}, 0.1, -1},
      {{}, 0.5, -1},
      {{7}, 0.9, 7},
  };
  for (auto& c : cases) EXPECT_NEAR(SimPercentile(c.v, c.q), c.want, 1e-9) << c.q;
}

// A small sweep on two jobs, each run a process of its own: its runs and
// percentiles equal those of the same runs played one by one here.
TEST(Simulate, ASweepEqualsItsRunsPlayedOneByOne) {
#ifdef MOTOS_SANITIZED
  constexpr double kHours = 0.05;
#else
  constexpr double kHours = 0.25;
#endif
  std::string exe = std::string(MOTOS_TEST_BIN_DIR) + "/motos";
  ASSERT_TRUE(fs::exists(exe)) << "the sweep starts the game program: build " << exe;
  SimDir dir;
  SweepOptions so;
  so.exe = exe;
  so.styles = {"active", "casual:3/4"};
  so.first_seed = 2;
  so.last_seed = 4;
  so.hours = kHours;
  so.jobs = 2;
  so.out = dir.path + "/sweep";
  so.show_progress = false;
  SweepResult r;
  std::string err;
  ASSERT_TRUE(RunSweep(so, &r, &err)) << err;
  ASSERT_EQ(r.runs.size(), 6u);
  ASSERT_EQ(r.stats.size(), 2u);
  for (size_t k = 0; k < so.styles.size(); ++k) {
    std::vector<SimSummary> alone;
    for (unsigned seed = 2; seed <= 4; ++seed) {
      SimOptions o;
      o.hours = kHours;
      o.seed = seed;
      o.style = so.styles[k];
      o.work_dir = dir.path + "/alone";
      alone.push_back(Simulate(o, nullptr));
      const SimSummary& swept = r.runs[k * 3 + seed - 2];
      SCOPED_TRACE(o.style + " seed " + std::to_string(seed));
      EXPECT_EQ(swept.seed, seed);
      for (size_t m = 0; m < alone.back().reach.size(); ++m) EXPECT_NEAR(swept.reach[m], alone.back().reach[m], 1e-3);
      EXPECT_EQ(swept.stalls, alone.back().stalls);
      EXPECT_EQ(swept.taps, alone.back().taps);
      EXPECT_EQ(swept.screws_earned, alone.back().screws_earned);
      EXPECT_EQ(swept.videos, alone.back().videos);
    }
    SweepStats want = SweepStatsOf(so.styles[k], alone);
    const SweepStats& got = r.stats[k];
    EXPECT_EQ(got.runs, 3);
    for (size_t m = 0; m < want.reach.size(); ++m) {
      for (int q = 0; q < 3; ++q) EXPECT_NEAR(got.reach[m][q], want.reach[m][q], 1e-3) << "Moto" << SimMilestones()[m];
      EXPECT_EQ(got.never[m], want.never[m]);
    }
    EXPECT_NEAR(got.stalls_per_hour, want.stalls_per_hour, 1e-3);
    EXPECT_NEAR(got.screws_earned, want.screws_earned, 1e-6);
  }
  EXPECT_GE(r.stats[0].reach[0][1], 0) << "the active runs reach Moto5";
  // A band per style and minute, its percentiles in order.
  ASSERT_EQ(r.bands.size(), 2 * (static_cast<size_t>(kHours * 60) + 1));
  for (auto& b : r.bands) EXPECT_LE(b.model[0], b.model[2]);
}

TEST(Simulate, CsvHasOneColumnPerHeaderField) {
  SimRow r;
  r.style = "idle";
  r.balance = "1.500 K";
  std::string csv = SimCsv({r});
  std::istringstream in(csv);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  EXPECT_EQ(header.rfind("style,minute,playing,highest_model,models_unlocked,balance,balance_log10,total,", 0), 0u);
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), std::count(row.begin(), row.end(), ','));
}

}  // namespace
}  // namespace motos

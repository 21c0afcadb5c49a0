// The balancing simulator: a bot plays the real game from a new game; its
// rows repeat with the seed, and an active player meets the pacing targets
// of data/MODELS.md.
#include "app/simulate.h"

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
  };
  for (auto& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    EXPECT_EQ(RunSimulateCommand(c.args), 2) << line;
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.path) / "progress.csv"));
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

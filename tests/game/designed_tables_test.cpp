// Every designed table checked at once, as the game can do at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/designed_tables.h"
#include "shop/new_level.h"

namespace motos {
namespace {

// Compares with an empty list instead of asking for emptiness, so a failure prints the problems
// themselves.
TEST(DesignedTables, TheShippedTablesAreSound) {
  EXPECT_EQ(CheckDesignedTables(MOTOS_DATA_DIR), std::vector<std::string>{});
}

// Starts from copies of the shipped tables and damages three of the five; the two left whole must
// add nothing to the list.
TEST(DesignedTables, EachBadTableIsNamedWithItsEntry) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running side by side out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("motos_tables_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name : {"roulette.json", "wheels.json", "bonification.json", "equipment.json", "levels.json"})
    fs::copy_file(fs::path(MOTOS_DATA_DIR) / name, dir / name);
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // tables are checked.
  std::ofstream(dir / "roulette.json") << R"({"spin_screws": 0})";
  std::ofstream(dir / "levels.json") << R"({"rewards": [{"levels": [3], "give": ["line", "wheel"]}]})";
  fs::remove(dir / "wheels.json");
  auto problems = CheckDesignedTables(dir.string());
  const std::string d = dir.string() + "/";
  // The whole list is compared, so the order counts too: roulette, wheels, levels. Rows are
  // numbered from 1, and "line" draws no complaint beside the unknown "wheel".
  EXPECT_EQ(problems, (std::vector<std::string>{
                          d + "roulette.json: \"spin_screws\": must be a whole number from 1 to 1000000",
                          d + "wheels.json: cannot be read (No such file or directory)",
                          d + "levels.json: reward row 1: \"give\": unknown reward \"wheel\" "
                              "(use \"line\", \"screw\" or \"slot\")"}));
  fs::remove_all(dir);
}

TEST(LevelTable, RowsAmountsAndOtherwiseAreRead) {
  std::string error;
  auto t = LevelTable::Parse(R"({"amounts": {"screw": 4}, "rewards": [{"levels": [2, 5], "give": ["slot"]}],
                                 "otherwise": ["line"]})", &error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->amount_screw, 4);
  EXPECT_EQ(t->amount_line, 1) << "a missing amount keeps its default";
  EXPECT_TRUE(t->For(5).slot);
  EXPECT_FALSE(t->For(5).screw);
  // Level 6 is in no row, so it falls to "otherwise".
  EXPECT_TRUE(t->For(6).line);
  // Two cases sit just past a limit: 1001 over an amount's 1000, and level 0 under the lowest
  // level, 1.
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {R"({"amounts": 3})", "levels.json: \"amounts\": must be an object"},
      {R"({"amounts": {"slot": 1001}})", "levels.json: \"amounts\": \"slot\": must be a whole number from 0 to 1000"},
      {R"({"rewards": [{"give": ["slot"]}]})",
       "levels.json: reward row 1: \"levels\": must be a list of whole numbers from 1 to 1000000"},
      {R"({"rewards": [{"levels": [0], "give": []}]})",
       "levels.json: reward row 1: \"levels\": must be a list of whole numbers from 1 to 1000000"},
      {R"({"rewards": [{"levels": [1]}]})", "levels.json: reward row 1: \"give\": must be a list"},
      {R"({"otherwise": "screw"})", "levels.json: \"otherwise\": must be a list"},
  };
  for (auto& c : bad) {
    SCOPED_TRACE(c.text);
    error.clear();
    EXPECT_FALSE(LevelTable::Parse(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace motos

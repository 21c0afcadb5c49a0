// Logs and analytics bounded on disk without losing this session's lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/analytics.h"
#include "platform/rotating_file.h"

namespace motos {
namespace {
namespace fs = std::filesystem;

// A missing file gives an empty string, so a test may join the ".1" file and the current one
// before any rotation has taken place.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Rotating : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory.
    dir = fs::temp_directory_path() / ("motos_rotate_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "motos.log").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string path;
};

// A two-digit run writes 10 lines of 14 bytes and 20 of 15, 440 in all, so one run fits a file but
// the 60 together, about 26,000 bytes, far exceed both.
TEST_F(Rotating, ManyRunsStayWithinTwoFilesAndKeepEachRunsLines) {
  // 60 runs of 30 lines each into files of 1000 bytes.
  for (int run = 0; run < 60; ++run) {
    RotatingFile f(path, 1000);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(f.Append("run " + std::to_string(run) + " line " + std::to_string(i) + "\n"));
    // The older file comes first. The writer is still open here, so its lines must already be
    // readable.
    const std::string both = ReadAll(path + ".1") + ReadAll(path);
    for (int i = 0; i < 30; ++i)
      EXPECT_NE(both.find("run " + std::to_string(run) + " line " + std::to_string(i) + "\n"), std::string::npos)
          << "run " << run << " line " << i;
  }
  EXPECT_LE(fs::file_size(path), 1000u);
  EXPECT_LE(fs::file_size(path + ".1"), 1000u);
  EXPECT_FALSE(fs::exists(path + ".2"));
}

// The lines come to 790 bytes against 400 for two full files, so the limit has to give way.
// Equality also rules out repeated or reordered lines.
TEST_F(Rotating, ARunawaySessionGrowsRatherThanLoseItsOwnLines) {
  RotatingFile f(path, 200);
  std::string all;
  for (int i = 0; i < 100; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    all += line;
    f.Append(line);
  }
  EXPECT_EQ(ReadAll(path + ".1") + ReadAll(path), all);
}

TEST_F(Rotating, AnalyticsFileIsBoundedToo) {
  const std::string events = (dir / "analytics.jsonl").string();
  for (int run = 0; run < 20; ++run) {
    Analytics a(events, 2000);
    for (int i = 0; i < 20; ++i) a.CustomEvent("gameStart", {{"level", static_cast<long long>(i)}});
  }
  EXPECT_LE(fs::file_size(events), 4000u);
  // file_size throws when the file is absent, so this also requires that a rotation happened.
  EXPECT_LE(fs::file_size(events + ".1"), 4000u);
  EXPECT_NE(ReadAll(events).find("\"event\":\"gameStart\""), std::string::npos);
}

}  // namespace
}  // namespace motos

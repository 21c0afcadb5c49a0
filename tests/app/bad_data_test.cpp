// The game's own files damaged: each case stops at start with one message
// naming the file once, the place and the reason, and a non-zero exit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/data_check.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "tests/run_command.h"

namespace motos {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using test::RunResult;

// Runs the game's command as a separate process, so its exit code can be checked too; `env`
// carries a setting such as MOTOS_DATA_ROOT, or is empty.
RunResult Motos(const std::string& env, const std::string& args) {
  return test::RunCommand(test::MotosCommand(args, env));
}

// Gives a test its own copy of the data files the check reads, to be damaged at will. One test
// also calls SetUp and TearDown by hand, so both have to work when run repeatedly.
class BadGameData : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    // The process id keeps two runs at the same time apart; a folder left behind by an earlier
    // process with the same id is removed next.
    root = fs::temp_directory_path() / ("motos_bad_data_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // What the check reads; the art and sounds are not needed for it.
    for (const char* d : {"scenes", "templates"}) fs::copy(fs::path(MOTOS_DATA_DIR) / d, root / d, fs::copy_options::recursive);
    for (const char* t : {"equipment.json", "wheels.json", "roulette.json", "bonification.json", "levels.json"})
      fs::copy_file(fs::path(MOTOS_DATA_DIR) / t, root / t);
    // Templates are cached within the process: a whole one kept from an earlier case would hide a
    // file damaged since.
    ClearTemplateCache();
  }
  void TearDown() override {
    ClearTemplateCache();
    fs::remove_all(root);
    SetLogToStderr(true);
  }

 public:
  void Cut(const std::string& rel, size_t bytes) {
    // The text is read in full before the file is opened for writing, because trunc empties it on
    // opening.
    std::string text = ReadAll(root / rel);
    std::ofstream(root / rel, std::ios::binary | std::ios::trunc) << text.substr(0, bytes);
  }
  void Put(const std::string& rel, const std::string& text) {
    std::ofstream(root / rel, std::ios::binary | std::ios::trunc) << text;
  }
  fs::path root;
};

TEST_F(BadGameData, ShippedDataPasses) {
  auto problem = CheckGameData(MOTOS_DATA_DIR);
  EXPECT_FALSE(problem) << *problem;
}

// Takes each case through damage, check and message. The full path has to appear exactly once, so
// a layer that adds it to a message already holding it fails the case.
TEST_F(BadGameData, EachDamageIsNamedOnceWithItsReason) {
  struct Case {
    const char* file;
    std::function<void(BadGameData&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"scenes/GameScene.json", [](BadGameData& t) { t.Put("scenes/GameScene.json", ""); }, "is empty"},
      {"scenes/GameScene.json", [](BadGameData& t) { t.Cut("scenes/GameScene.json", 4000); }, "is truncated"},
      {"scenes/GameScene.json", [](BadGameData& t) { t.Put("scenes/GameScene.json", "[1, 2]"); }, "a scene must be an object"},
      {"scenes/GameScene.json", [](BadGameData& t) { fs::remove(t.root / "scenes/GameScene.json"); }, "cannot be read"},
      {"scenes/GameScene.json",
       [](BadGameData& t) {
         // A folder in the file's place does exist, so it must get a reason of its own and not the
         // one for the removed file above.
         fs::remove(t.root / "scenes/GameScene.json");
         fs::create_directory(t.root / "scenes/GameScene.json");
       },
       "is a folder"},
      {"scenes/Loading.json",
       [](BadGameData& t) { t.Put("scenes/Loading.json", R"({"name":"Loading","elements":[{"name":"X","components":[{"type":"NoSuchBehaviour"}]}]})"); },
       "element 'X': unknown behaviour 'NoSuchBehaviour'"},
      {"templates/Motos/Moto7.json", [](BadGameData& t) { t.Cut("templates/Motos/Moto7.json", 120); }, "is truncated"},
      // Missing is damage too: the check goes by what the game needs, not by what is there.
      {"templates/Motos/Moto7.json", [](BadGameData& t) { fs::remove(t.root / "templates/Motos/Moto7.json"); }, "cannot be read"},
      {"templates/Particles/Particle_Level.json",
       [](BadGameData& t) { fs::remove(t.root / "templates/Particles/Particle_Level.json"); }, "cannot be read"},
      {"templates/Insects/Avispa.json", [](BadGameData& t) { fs::remove(t.root / "templates/Insects/Avispa.json"); }, "cannot be read"},
      {"templates/Boxes/Box2.json",
       [](BadGameData& t) { t.Put("templates/Boxes/Box2.json", R"({"name":"Box2","components":[{"type":"Image","fill_amount":"full"}]})"); },
       "field 'Image.fill_amount': expected a number"},
      {"wheels.json", [](BadGameData& t) { t.Cut("wheels.json", 10); }, "is truncated"},
      {"wheels.json", [](BadGameData& t) { t.Put("wheels.json", R"({"money_cost": -1})"); }, "\"money_cost\": must be a whole number"},
      {"equipment.json", [](BadGameData& t) { t.Put("equipment.json", "{\"items\": [}"); }, "malformed JSON"},
      // Found by the fuzzer: a number beyond a double threw past every reader.
      {"wheels.json", [](BadGameData& t) { t.Put("wheels.json", R"({"money_cost": 22E352})"); }, "number overflow"},
      {"roulette.json", [](BadGameData& t) { t.Put("roulette.json", R"({"spin_screws": 0})"); }, "\"spin_screws\""},
      {"bonification.json", [](BadGameData& t) { t.Put("bonification.json", "7"); }, "not an object"},
      {"levels.json", [](BadGameData& t) { t.Cut("levels.json", 30); }, "is truncated"},
  };
  for (const Case& c : cases) {
    // The framework has already run SetUp once; doing it again per case starts each from whole
    // files, so one damage cannot be reported for another.
    SetUp();
    c.damage(*this);
    auto problem = CheckGameData(root.string());
    // Has to end the test on failure, because the lines below read *problem.
    ASSERT_TRUE(problem) << c.file << " / " << c.reason;
    const std::string path = (root / c.file).string();
    EXPECT_EQ(Occurrences(*problem, path), 1u) << *problem;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
    TearDown();
  }
  // The last TearDown in the loop removed the folder and turned logging back on. The framework
  // will call TearDown once more, so the state it expects is rebuilt.
  SetUp();
}

TEST_F(BadGameData, TheGameStopsAtStartAndLeavesTheSaveAlone) {
  // Lies inside root, so TearDown removes the player's save together with the copied data.
  const fs::path data = root / "player";
  // A save made by an intact game first.
  RunResult first = Motos("", "--headless --minutes 0.05 --data-dir " + data.string());
  ASSERT_EQ(first.code, 0) << first.out;
  const std::string before = Motos("", "save dump --data-dir " + data.string()).out;

  // A full copy of the data with a broken scene.
  const fs::path full = root / "full";
  // The running game gets the whole data folder, since the fixture copies only what the check
  // reads.
  fs::copy(MOTOS_DATA_DIR, full, fs::copy_options::recursive);
  // Stops in the middle of a key, so the reader meets the end of the file: truncated, not
  // malformed.
  std::ofstream(full / "scenes/GameScene.json", std::ios::trunc) << "{\"name\": \"GameScene\", \"elem";
  RunResult r = Motos("MOTOS_DATA_ROOT=" + full.string(), "--headless --minutes 0.1 --data-dir " + data.string());
  EXPECT_EQ(r.code, 4) << r.out;
  EXPECT_EQ(Occurrences(r.out, "cannot start:"), 1u) << r.out;
  EXPECT_NE(r.out.find((full / "scenes/GameScene.json").string() + ": is truncated"), std::string::npos) << r.out;
  // No MOTOS_DATA_ROOT here, so the dump runs on the intact data; equal text shows that the
  // refused start left the save alone.
  EXPECT_EQ(Motos("", "save dump --data-dir " + data.string()).out, before);

  // A missing template stops the same way.
  fs::copy_file(fs::path(MOTOS_DATA_DIR) / "scenes/GameScene.json", full / "scenes/GameScene.json",
                fs::copy_options::overwrite_existing);
  // The scene was put back whole just above, so the missing template is the only damage left for
  // the message to name.
  fs::remove(full / "templates/Boxes/Box4.json");
  RunResult missing = Motos("MOTOS_DATA_ROOT=" + full.string(), "--headless --minutes 0.1 --data-dir " + data.string());
  EXPECT_EQ(missing.code, 4) << missing.out;
  EXPECT_EQ(Occurrences(missing.out, "cannot start:"), 1u) << missing.out;
  EXPECT_NE(missing.out.find((full / "templates/Boxes/Box4.json").string() + ": cannot be read"), std::string::npos)
      << missing.out;
  EXPECT_EQ(Motos("", "save dump --data-dir " + data.string()).out, before);
}

}  // namespace
}  // namespace motos

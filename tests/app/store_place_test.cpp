// A save in a place that takes no writes: a read-only disk and a full one.
// Each case runs the real game in a mount namespace of its own (unshare -rm)
// on a small tmpfs, so nothing outside the test is touched; skipped where
// namespaces are not allowed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/run_command.h"

namespace {
namespace fs = std::filesystem;

using Result = motos::test::RunResult;

Result Shell(const std::string& cmd) { return motos::test::RunCommand(cmd); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class StorePlace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("unshare -rm true").code != 0) GTEST_SKIP() << "no mount namespaces here";
    dir = fs::temp_directory_path() / ("motos_store_place_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "seed");
    fs::create_directories(dir / "mnt");
    motos = std::string(MOTOS_TEST_BIN_DIR) + "/motos";
    std::ofstream(dir / "save.txt") << "moto\t\nslot\t\nmoney\t\nothers\tGuideWelcome:1|GuideRun:1|GuideMerge:1|ScrewsSave:77\n"
                                       "services\t\n";
    ASSERT_EQ(Shell(Env() + motos + " save import --data-dir " + (dir / "seed").string() + " " + (dir / "save.txt").string()).code, 0);
    before = Shell(Env() + motos + " save dump --data-dir " + (dir / "seed").string()).out;
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  static std::string Env() { return "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "; }

  // Mounts a small tmpfs, puts the save there, spoils the place with
  // `spoil`, plays, runs `after` (space may come back), dumps the save.
  Result Play(const std::string& spoil, const std::string& after) {
    const std::string d = dir.string();
    std::ofstream(dir / "case.sh") << "set -e\n"
                                   << "mount -t tmpfs -o size=256k tmpfs " << d << "/mnt\n"
                                   << "cp " << d << "/seed/motos.db " << d << "/mnt/\n"
                                   << spoil << "\n"
                                   << Env() << motos << " --headless --minutes 0.05 --data-dir " << d << "/mnt > "
                                   << d << "/run.txt 2>&1 || true\n"
                                   << after << "\n"
                                   << Env() << motos << " save dump --data-dir " << d << "/mnt > " << d
                                   << "/after.txt\n";
    Result r = Shell("unshare -rm sh " + d + "/case.sh");
    r.out += ReadAll(dir / "run.txt");
    return r;
  }
  fs::path dir;
  std::string motos;
  std::string before;
};

TEST_F(StorePlace, TheSaveIsReadTheReasonShownAndNothingWritten) {
  const std::string mnt = (dir / "mnt").string();
  struct Case {
    const char* name;
    std::string spoil, after, why;
  } cases[] = {
      {"read-only disk", "mount -o remount,ro " + mnt, "", "the folder " + mnt + " is on a read-only disk"},
      // Space comes back before the game quits and saves: it must still not write.
      {"full disk", "dd if=/dev/zero of=" + mnt + "/fill bs=4k 2>/dev/null || true", "rm " + mnt + "/fill",
       "the disk holding " + mnt + " is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Play(c.spoil, c.after);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("the save was read, but " + c.why + "; progress cannot be saved this session"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shown to the player: progress cannot be saved: " + c.why), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("player prefs could not be saved"), std::string::npos) << r.out;
    // The player's game was loaded (its screws), and it is there, unchanged, afterwards.
    EXPECT_EQ(ReadAll(dir / "after.txt"), before);
    EXPECT_NE(before.find("ScrewsSave:77"), std::string::npos);
  }
}

}  // namespace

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
    // Mounting is the only thing that may be refused (a container without
    // user namespaces); the in-process full-disk cases of pref_store_test and
    // the play tests run everywhere.
    if (Result probe = Shell("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /tmp'"); probe.code != 0)
      GTEST_SKIP() << "mounting a small tmpfs is refused here (unshare -rm + mount failed: " << probe.out << ")";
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
      // Space comes back only after the game has quit: nothing of that session was written.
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

// 300 saves of a busy board on a 1 MB disk whose old logs leave less free
// space than a save keeps for itself, then a second session: every save
// reaches the disk (the write-ahead log is cut after each one), the logs do
// not grow into the save's space, and the second session reads and saves.
TEST_F(StorePlace, ThreeHundredSavesOfABusyBoardOnASmallDiskThenASecondSession) {
  const std::string d = dir.string();
  const std::string mnt = d + "/mnt";
  {
    std::ofstream in(dir / "saves.txt");
    for (int i = 0; i < 300; ++i)  // the daily panel saves as it closes
      in << 2 + i << " tap Button_Fidelity\n" << 2.5 + i << " tap Button_Fidelity_Cerrar\n";
  }
  const std::string game = Env() + motos, at = " --data-dir " + mnt;
  std::ofstream(dir / "case.sh") << "set -e\n"
                                 << "mount -t tmpfs -o size=1m tmpfs " << mnt << "\n"
                                 << game << " save import" << at << " " << MOTOS_SOURCE_DIR << "/bench/fixtures/busy_board.txt\n"
                                 // Old logs of earlier sessions leave about 380 KB free.
                                 << "head -c 560000 /dev/zero | tr '\\\\0' x > " << mnt << "/motos.log\n"
                                 << "df -k " << mnt << " | tail -1 > " << d << "/df_before.txt\n"
                                 << game << at << " --headless --minutes 5.1 --input " << d << "/saves.txt > " << d
                                 << "/first.txt 2>&1 || echo exit $? >> " << d << "/first.txt\n"
                                 << "stat -c %s " << mnt << "/motos.log > " << d << "/log_size.txt\n"
                                 << "ls " << mnt << " > " << d << "/files.txt\n"
                                 << game << at << " --headless --minutes 0.05 > " << d << "/second.txt 2>&1 || echo exit $? >> "
                                 << d << "/second.txt\n"
                                 << game << " save verify" << at << " > " << d << "/verify.txt 2>&1 || echo exit $? >> " << d
                                 << "/verify.txt\n";
  Result r = Shell("unshare -rm sh " + d + "/case.sh");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string first = ReadAll(dir / "first.txt"), second = ReadAll(dir / "second.txt");
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(first.find("exit "), std::string::npos) << first.substr(0, 3000);
  EXPECT_EQ(count(first, "player prefs saved to disk"), 301u) << ReadAll(dir / "df_before.txt");
  EXPECT_EQ(count(first, "could not be saved"), 0u);
  EXPECT_EQ(first.find("progress cannot be saved"), std::string::npos);
  // The log stopped with one line saying why, instead of taking the save's space.
  EXPECT_LT(std::stoul(ReadAll(dir / "log_size.txt")), 560000u + 200u);
  EXPECT_EQ(ReadAll(dir / "files.txt").find("motos.db-wal"), std::string::npos) << ReadAll(dir / "files.txt");
  EXPECT_EQ(second.find("exit "), std::string::npos) << second;
  EXPECT_NE(second.find("get local save data"), std::string::npos) << second;
  EXPECT_NE(second.find("player prefs saved to disk"), std::string::npos) << second;
  EXPECT_NE(ReadAll(dir / "verify.txt").find("verify: ok"), std::string::npos) << ReadAll(dir / "verify.txt");
}

}  // namespace

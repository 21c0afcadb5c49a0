// The public command line, run as a player or an outside check runs it.
#include <gtest/gtest.h>
#include <algorithm>

#include <SDL_image.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;

using Result = motos::test::RunResult;

// The arguments travel as one string in a shell command, so a test that needs a space or a
// semicolon inside an argument must put quotes around it.
Result Motos(const std::string& args) { return motos::test::RunCommand(motos::test::MotosCommand(args)); }

// Gives a test its own player folder. The Motos calls of one test are separate processes, and what
// one leaves for the next (an imported save, a quit's save, a lock file) passes through this
// folder, so the order of the calls matters.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart, and the test name keeps
    // the tests within one program apart.
    dir = fs::temp_directory_path() / ("motos_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and a later process can get the same id, so
    // leftovers go first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The spaces at both ends let it be joined before, between or after other arguments without a
  // separator.
  std::string D() const { return " --data-dir " + dir.string() + " "; }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed to a command.
  std::string Write(const std::string& name, const std::string& text) {
    auto p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
  fs::path dir;
};

std::string Field(const std::string& dump, const std::string& key) {
  std::istringstream in(dump);
  // rfind with position 0 matches only at the start of the line, and the tab in the pattern keeps
  // a longer key with the same beginning from matching.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "\t", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

TEST_F(Cli, HelpAndBadFlags) {
  Result h = Motos("--help");
  EXPECT_EQ(h.code, 0);
  for (const char* flag : {"--headless", "--minutes", "--seed", "--data-dir", "--lang", "--offline", "--installer",
                           "--screenshot", "--elements", "--at", "--size", "--input", "save dump", "save import", "save verify"})
    EXPECT_NE(h.out.find(flag), std::string::npos) << flag;
  // Exit code 2 stands for a command line that is refused; the tests below expect 3 for faults in
  // an input file's contents.
  Result bad = Motos("--frobnicate");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("unknown flag '--frobnicate'"), std::string::npos);
  EXPECT_EQ(Motos("--minutes lots").code, 2);
  EXPECT_EQ(Motos("--seed -4").code, 2);
  // The single quotes are for the shell: they make "ja JP;rm" one argument, so the semicolon
  // reaches the program instead of ending the command.
  Result lang = Motos("--lang 'ja JP;rm'");
  EXPECT_EQ(lang.code, 2);
  EXPECT_NE(lang.out.find("is not a locale or language tag"), std::string::npos) << lang.out;
}

TEST_F(Cli, ImportedSaveRunsAMinuteAndIsWrittenAtQuit) {
  // GuideWelcome:1 marks the introduction as already seen, so the minute is spent in the game. The
  // money text is left empty on purpose, to see the starting amount filled in.
  std::string file = Write("save.txt",
                           "moto\t\nslot\t\nmoney\t\nothers\tGuideWelcome:1|GuideRun:1|GuideMerge:1|ScrewsSave:5\n"
                           "services\t\n");
  Result imp = Motos("save import" + D() + file);
  ASSERT_EQ(imp.code, 0) << imp.out;
  Result run = Motos("--headless --minutes 1 --seed 3" + D());
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("setting player prefs"), std::string::npos);
  Result dump = Motos("save dump" + D());
  ASSERT_EQ(dump.code, 0) << dump.out;
  std::string money = Field(dump.out, "money");
  // Anchored at position 0: the empty money text has become the starting 20K, with the plain and M
  // groups written as zeros.
  EXPECT_EQ(money.rfind("MoneySave:0|MoneySaveK:20|MoneySaveM:0|", 0), 0u) << money;
  EXPECT_NE(money.find("|MoneySaveTotalK:20|"), std::string::npos);
  std::string others = Field(dump.out, "others");
  EXPECT_NE(others.find("|ScrewsSave:5|"), std::string::npos);
  EXPECT_NE(others.find("|LastConnectionDate:"), std::string::npos);
  // An entry written with no value would read "LastConnectionDate:|", which the check above would
  // accept.
  EXPECT_EQ(others.find("|LastConnectionDate:|"), std::string::npos) << "today's date is written";
  auto at = others.find("TotalMinutes:");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of "TotalMinutes:", and stol stops at the bar after the digits.
  EXPECT_GT(std::stol(others.substr(at + 13)), 0);
  EXPECT_NE(Field(dump.out, "services").find("PlayTime:"), std::string::npos);
  EXPECT_EQ(Motos("save verify" + D()).code, 0);
}

// The amount a money text holds, from its groups (enough precision for a test).
long double Amount(const std::string& money, const std::string& prefix) {
  // Groups go up in steps of a thousand, and one that is absent adds nothing:
  // MoneySave:500|MoneySaveK:31 gives 500 + 31 * 1000 = 31500.
  static const char* top[] = {"", "K", "M", "B", "T", "Q"};
  long double sum = 0, scale = 1;
  for (const char* g : top) {
    std::string key = "|" + prefix + g + ":";
    // The bar put in front lets the first entry match the same pattern as the others. With the bar
    // before and the colon after, "MoneySave" cannot pick up a MoneySaveTotal entry.
    std::string text = "|" + money;
    auto at = text.find(key);
    if (at != std::string::npos) sum += std::stold(text.substr(at + key.size())) * scale;
    // The scale grows for an absent group too, otherwise the later groups would count a thousand
    // times too little.
    scale *= 1000;
  }
  return sum;
}

TEST_F(Cli, TwoRidersEarnOverFiveHeadlessMinutes) {
  // The first key has no slot prefix because the slot text below puts "Slot1" directly in front of
  // it, giving Slot1MotoRunning.
  std::string rider = "MotoRunning:1|Slot1MotoPositionX:-0.4283615|Slot1MotoPositionY:1.999361|"
                      "Slot1MotoTargetPositionX:-0.1492489|Slot1MotoTargetPositionY:2.000369|Slot1MotoPercentage:0.24";
  std::string slot = "Slot1Status:1|Slot1Moto:Moto5|Slot1" + rider + "|Slot2Status:1|Slot2Moto:Moto5|Slot2MotoRunning:1|"
                     "Slot2MotoPositionX:1.49|Slot2MotoPositionY:1.8|Slot2MotoTargetPositionX:1.64|"
                     "Slot2MotoTargetPositionY:1.63|Slot2MotoPercentage:0.35|Slot3Status:1";
  std::string file = Write("save.txt", "moto\t\nslot\t" + slot +
                                           "\nmoney\t\nothers\tGuideWelcome:1|GuideRun:1|GuideMerge:1\nservices\t\n");
  ASSERT_EQ(Motos("save import" + D() + file).code, 0);
  Result run = Motos("--headless --minutes 5 --seed 9" + D());
  ASSERT_EQ(run.code, 0) << run.out;
  Result dump = Motos("save dump" + D());
  std::string money = Field(dump.out, "money");
  long double balance = Amount(money, "MoneySave"), total = Amount(money, "MoneySaveTotal");
  // 20000 is the starting 20K that an empty money text gets; the two riders must add more than
  // 10000 to it.
  EXPECT_GT(balance, 20000 + 10000) << money.substr(0, 80);
  EXPECT_EQ(balance, total) << "nothing was spent, so both grew by the same laps";
  EXPECT_NE(Field(dump.out, "slot").find("Slot1MotoRunning:1"), std::string::npos) << "still riding at quit";
}

TEST_F(Cli, QuittingDuringTheIntroductionSavesNothingSoItPlaysAgain) {
  // 0.2 minutes is 12 seconds, which ends the run while the introduction is still playing; the
  // full minute further down is long enough to finish it.
  Result first = Motos("--headless --minutes 0.2 --seed 4" + D());
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find("introduction: the show begins"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("StopAnimatedInit() end"), std::string::npos) << "cut short";
  Result dump = Motos("save dump" + D());
  ASSERT_EQ(dump.code, 0) << dump.out;
  EXPECT_EQ(Field(dump.out, "others").find("GuideWelcome:1"), std::string::npos) << dump.out;
  Result again = Motos("--headless --minutes 1 --seed 4" + D());
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_NE(again.out.find("introduction: the show begins"), std::string::npos) << "plays from the beginning";
  EXPECT_NE(again.out.find("StopAnimatedInit() end"), std::string::npos);
  dump = Motos("save dump" + D());
  EXPECT_NE(Field(dump.out, "others").find("GuideWelcome:1"), std::string::npos) << "seen: saved at the quit";
  Result third = Motos("--headless --minutes 0.1 --seed 4" + D());
  EXPECT_EQ(third.out.find("introduction: the show begins"), std::string::npos) << "played once";
}

TEST_F(Cli, BadInputFileStopsWithItsLineNumber) {
  std::string f = Write("in.txt", "# two taps\n1 tap Button_Shop\n2 hop Button_Shop\n");
  Result r = Motos("--headless --minutes 0.1 --input " + f + D());
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.out.find("line 3"), std::string::npos) << r.out;
  std::string g = Write("in2.txt", "0.5 tap No_Such_Element\n");
  Result r2 = Motos("--headless --minutes 0.2 --input " + g + D());
  EXPECT_EQ(r2.code, 3);
  EXPECT_NE(r2.out.find("line 1: no active element named 'No_Such_Element'"), std::string::npos) << r2.out;
}

TEST_F(Cli, ScreenshotFrameIs540By960OrTheSizeAsked) {
  struct Case {
    // The empty flag checks the default size, and the last case that a capital X is taken as well.
    const char* flag;
    int w, h;
  } cases[] = {{"", 540, 960}, {" --size 443x960", 443, 960}, {" --size 960X540", 960, 540}};
  for (const Case& c : cases) {
    std::string png = (dir / "shot.png").string();
    Result r = Motos("--screenshot " + png + " --at 1" + c.flag + D());
    ASSERT_EQ(r.code, 0) << c.flag << r.out;
    SDL_Surface* s = IMG_Load(png.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, c.w) << c.flag;
    EXPECT_EQ(s->h, c.h) << c.flag;
    // The surface belongs to the caller. The checks between loading and this line are EXPECTs,
    // which do not leave the loop early, so it is freed even when a size is wrong.
    SDL_FreeSurface(s);
  }
  // A side missing, zero, negative, too large, too small or fractional, and a third number. The
  // refusal comes from --size itself, as no screenshot is asked for.
  for (const char* bad : {"540", "x960", "540x", "0x960", "-5x960", "540x96000", "63x960", "5.5x960", "540x960x2"}) {
    Result r = Motos(std::string("--size ") + bad + D());
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.out.find("--size needs WIDTHxHEIGHT"), std::string::npos) << bad << r.out;
  }
}

// The listing of a frame: five tab-separated fields a line, rectangles on the
// screen, the board's buttons reachable, and the same frame as the screenshot.
TEST_F(Cli, ElementListingNamesWhatTheFrameDraws) {
  for (const char* size : {"540x960", "443x960", "720x960"}) {
    // The save is deleted and imported anew, so a run at one size cannot change what the next one
    // lists.
    fs::remove_all(dir / "motos.db");
    ASSERT_EQ(Motos("save import" + D() + MOTOS_SOURCE_DIR "/data/demo/new_game_save.txt").code, 0);
    std::string list = (dir / "elements.txt").string(), png = (dir / "shot.png").string();
    Result r = Motos("--elements " + list + " --screenshot " + png + " --at 3 --seed 5 --size " + size + D());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(png));
    // stoi stops at the "x", so "443x960" gives 443; the height is 960 in all three sizes.
    int w = std::stoi(size), h = 960;
    std::ifstream in(list);
    std::map<std::string, std::vector<std::string>> seen;
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string x; std::getline(ss, x, '\t');) f.push_back(x);
      // getline yields no last field when the line ends in a tab, as it does for an element
      // without text, so the empty fifth field is added by hand.
      if (line.back() == '\t') f.push_back("");
      ASSERT_EQ(f.size(), 5u) << line;
      int x, y, rw, rh;
      ASSERT_EQ(std::sscanf(f[1].c_str(), "%d,%d,%d,%d", &x, &y, &rw, &rh), 4) << line;
      // A rectangle may stick out over an edge but must overlap the screen: x -20 with width 30
      // passes, as its right edge is at 10, while width 20 fails.
      EXPECT_TRUE(rw > 0 && rh > 0 && x < w && y < h && x + rw > 0 && y + rh > 0) << size << ": " << line;
      EXPECT_TRUE(f[2] == "0" || f[2] == "1") << line;
      EXPECT_TRUE(f[3] == "fit" || f[3] == "shrunk" || f[3] == "wrapped" || f[3] == "overflow" || f[3] == "-")
          << line;
      EXPECT_EQ(f[3] == "-", f[4].empty()) << line;
      // Elements can share a name; the last one listed is kept, and the button checks below look
      // at that one.
      seen[f[0]] = f;
    }
    EXPECT_GT(lines, 20) << size;
    for (const char* button : {"Button_Shop", "Button_Menu", "Button_Turbo", "Box5(Clone)"}) {
      ASSERT_TRUE(seen.count(button)) << size << " " << button;
      EXPECT_EQ(seen[button][2], "1") << size << " " << button;
    }
  }
  Result alone = Motos("--at 3" + D());
  EXPECT_EQ(alone.code, 2);
  EXPECT_NE(alone.out.find("--at goes with --screenshot or --elements"), std::string::npos) << alone.out;
}

TEST_F(Cli, EndlessRunsAndFolderInputsAreRefused) {
  fs::create_directories(dir / "a_folder");
  struct Case {
    std::string args;
    // Both limits are a year of 365 days: 525600 minutes times 60 is 31536000 seconds.
    const char* says;
  } cases[] = {
      {"--headless --minutes 1e308", "--minutes needs a number of minutes from 0 to 525600"},
      {"--headless --minutes 525601", "--minutes needs"},
      {"--screenshot x.png --at 1e308", "--at needs a time in seconds from 0 to 31536000"},
      {"--headless --minutes 0.1 --input " + (dir / "a_folder").string(), "is a folder, not an input file"},
  };
  for (const Case& c : cases) {
    Result r = Motos(c.args + D());
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

TEST_F(Cli, NumbersAreDecimalAndInputFilesSayWhatIsWrong) {
  // The C number readers would take a hex prefix, a plus sign, "inf" or a leading space, and would
  // stop quietly at the unfinished exponent in "1e", so these need a refusal of their own.
  for (const char* bad : {"--minutes 0x10", "--minutes +3", "--minutes inf", "--minutes ' 5'", "--seed 0x7",
                          "--screenshot x.png --at 1e"}) {
    Result r = Motos(std::string(bad) + D());
    EXPECT_EQ(r.code, 2) << bad << "\n" << r.out;
  }
  struct Case {
    const char* what;
    std::string file;
    const char* says;
  } cases[] = {
      {"hex time", Write("hex.txt", "0x10 back\n"), "line 1: '0x10' is not a time in seconds"},
      {"CR-only line ends", Write("mac.txt", "1 back\r2 back\r"), "line 1: a line break is a lone CR (CR-only line ends)"},
  };
  for (const Case& c : cases) {
    Result r = Motos("--headless --minutes 0.05 --input " + c.file + D());
    EXPECT_EQ(r.code, 3) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
  }
  // A file far beyond any session is refused before it is read, not taken into memory.
  const fs::path huge = dir / "huge.txt";
  {
    // 9 * 1024 lines of 1024 bytes, newline included, make 9437184 bytes, above the 8388608
    // allowed. They are all comment lines, so only the size can be the reason for refusal. The
    // block closes the stream before the command runs.
    std::ofstream out(huge);
    const std::string line(1023, '#');
    for (int i = 0; i < 9 * 1024; ++i) out << line << '\n';
  }
  Result r = Motos("--headless --minutes 0.05 --input " + huge.string() + D());
  EXPECT_EQ(r.code, 3) << r.out;
  EXPECT_NE(r.out.find("bytes; an input file may be at most 8388608 bytes (8 MiB)"), std::string::npos) << r.out;
  // A money group is plain digits, as the game writes it.
  const std::string save = Write("plus.txt", "moto\t\nslot\t\nmoney\tMoneySave:0|MoneySaveK:+3\nothers\tGuideWelcome:1\nservices\t\n");
  Result plus = Motos("save import" + D() + save);
  EXPECT_EQ(plus.code, 1) << plus.out;
  EXPECT_NE(plus.out.find("\"MoneySaveK\" (a group is written without a sign)"), std::string::npos) << plus.out;
}

TEST_F(Cli, WithoutHomeThePlayerFolderIsTheAccountsHome) {
  // Started from a scratch folder with no HOME and no XDG_DATA_HOME: nothing
  // lands in the folder it was started from.
  const fs::path cwd = dir / "cwd";
  fs::create_directories(cwd);
  // No --data-dir here, since the default folder is what is tested. That can be the account's real
  // folder, so only commands that read are used.
  for (const char* command : {"save dump", "notifications list"}) {
    Result r = motos::test::RunCommand("cd " + cwd.string() + " && env -u HOME -u XDG_DATA_HOME " +
                                       motos::test::MotosCommand(command));
    EXPECT_TRUE(fs::is_empty(cwd)) << command << "\n" << r.out;
    const passwd* account = getpwuid(getuid());
    // The home from the account database counts only when it is an absolute path; without one the
    // command must stop with 2 rather than fall back to the current folder.
    if (account && account->pw_dir && account->pw_dir[0] == '/') {
      // The path is checked only when the dump fails with 1. An account that has a save of its own
      // dumps it without naming the file.
      if (std::string(command) == "save dump" && r.code == 1) {
        EXPECT_NE(r.out.find(std::string(account->pw_dir) + "/.local/share/motos/motos.db"), std::string::npos) << r.out;
      }
    } else {
      EXPECT_EQ(r.code, 2) << command << "\n" << r.out;
    }
  }
}

TEST_F(Cli, OneRunningGamePerPlayerFolder) {
  ASSERT_EQ(Motos("save import" + D() + std::string(MOTOS_SOURCE_DIR) + "/data/demo/new_game_save.txt").code, 0);
  const std::string before = Motos("save dump" + D()).out;
  // The first copy plays for a long while in the background.
  const std::string pid_file = (dir / "pid").string();
  // The & lets RunCommand return while the game plays on, and $! is its process id, which must
  // equal the one the game writes in its lock file.
  ASSERT_EQ(motos::test::RunCommand(motos::test::MotosCommand("--headless --minutes 600" + D()) + " > " +
                                    (dir / "first.txt").string() + " 2>&1 & echo $! > " + pid_file)
                .code,
            0);
  std::string pid;
  std::ifstream(pid_file) >> pid;
  ASSERT_FALSE(pid.empty());
  // Whatever happens below, the first copy does not outlive the test.
  struct Reaper {
    std::string pid;
    // Runs on an early return from a failed ASSERT too, and before TearDown removes the folder.
    // After the normal kill below the process is already gone, and the redirect hides that
    // message.
    ~Reaper() { motos::test::RunCommand("kill -9 " + pid + " 2>/dev/null"); }
  } reaper{pid};
  // It holds the folder once its lock file names it.
  bool holding = false;
  // Waits at most 200 times 20 ms, about 4 seconds. Until the lock file exists the holder stays
  // empty and cannot equal the pid.
  for (int i = 0; i < 200 && !holding; ++i) {
    std::string holder;
    std::ifstream(dir / "motos.lock") >> holder;
    holding = holder == pid;
    if (!holding) ::usleep(20000);
  }
  ASSERT_TRUE(holding);
  Result second = Motos("--headless --minutes 0.05" + D());
  EXPECT_EQ(second.code, 5) << second.out;
  EXPECT_NE(second.out.find("the player folder " + dir.string() + " is in use by another running copy of motos (process " +
                            pid + ")"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(std::count(second.out.begin(), second.out.end(), '\n'), 1) << "one line: " << second.out;
  Result import = Motos("save import" + D() + std::string(MOTOS_SOURCE_DIR) + "/data/demo/new_game_save.txt");
  EXPECT_EQ(import.code, 5) << import.out;
  EXPECT_NE(import.out.find("is in use by another running copy of motos"), std::string::npos) << import.out;
  // The tools that only read go on.
  EXPECT_EQ(Motos("save verify" + D()).code, 0);
  EXPECT_EQ(Motos("save dump" + D()).code, 0);
  EXPECT_EQ(Motos("notifications list" + D()).code, 0);
  // Killed, it holds nothing: the kernel let go of the lock with the process.
  ASSERT_EQ(motos::test::RunCommand("kill -9 " + pid + "; while kill -0 " + pid + " 2>/dev/null; do sleep 0.05; done").code, 0);
  // A process ended by kill -9 cannot tidy up after itself, so this start must succeed even if
  // motos.lock is still there.
  Result after = Motos("--headless --minutes 0.05" + D());
  EXPECT_EQ(after.code, 0) << after.out;
}

TEST_F(Cli, InputLinesAfterTheRunsEndAreWarnedAbout) {
  // The run lasts 0.1 minutes, 6 seconds. The misspelled name at 30 s is no error because its time
  // never comes; only the warning tells the writer of the file.
  std::string f = Write("late.txt", "1 tap Button_Shop\n30 tap Buton_Shop_Misspelled\n31 back\n");
  Result r = Motos("--headless --minutes 0.1 --input " + f + D());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("line 2 (at 30 s) comes after the run ends at 6 s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line 3 (at 31 s)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("line 1 ("), std::string::npos) << r.out;
}

}  // namespace

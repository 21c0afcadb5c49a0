// A kill -9 harness for the save: a child process saves the game over and
// over through the save tool's import (open the store, check, one
// transaction), telling the parent each save it finished; the parent kills it
// at a random moment, then verifies and dumps the store as `motos save verify`
// and `motos save dump` do and compares with the last acknowledged save.
//
//   save_kill9 [--kills N] [--seed S] [--dir DIR]
//
// Exit 0 when every kill left either the last acknowledged save or the one
// that was being written, whole and verified; 1 otherwise.
//
//   save_kill9 --game build/motos [--kills N] [--seed S] [--dir DIR]
//
// kills the real game instead: each run starts the game headless on a busy
// board whose daily panel is opened and closed once a second of its clock
// (every close saves: a few hundred saves a second of real time), and kills
// it at a random moment from 50 ms to 1.2 s after its start. After each kill the store must verify, its
// save number must not go back, and every fifth kill the game must start
// again on it (the lock went with the killed process) and save.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/save_tool.h"
#include "core/saved_game.h"
#include "platform/log.h"
#include "store_secret.h"

namespace fs = std::filesystem;
using namespace motos;

namespace {

// A saved game as the game writes it, with the save's number in three texts.
std::map<std::string, std::string> TextsOf(long generation) {
  GameState state;
  LetterNames names;
  ProgramState program(names);
  const UtcTime now = UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 6 / 1}};
  SavedTexts t = PrepareSave(state, program, now, static_cast<double>(generation));
  auto put = [&](std::string& text, const std::string& entry, const std::string& value) {
    const std::string key = entry + ":";
    auto at = text.find(key);
    if (at == std::string::npos) return;
    auto end = text.find('|', at);
    text.replace(at + key.size(), (end == std::string::npos ? text.size() : end) - at - key.size(), value);
  };
  put(t.others, "ScrewsSave", std::to_string(generation));
  put(t.slot, "Slot1Moto", "Moto" + std::to_string(1 + generation % 42));
  put(t.money, "MoneySaveM", std::to_string(generation % 1000));
  return {{SavedTextKey(SavedText::kMoto), t.moto},
          {SavedTextKey(SavedText::kSlot), t.slot},
          {SavedTextKey(SavedText::kMoney), t.money},
          {SavedTextKey(SavedText::kOthers), t.others},
          {SavedTextKey(SavedText::kServices), t.services}};
}

std::string ImportFile(const std::map<std::string, std::string>& texts) {
  std::string out;
  for (const auto& [k, v] : texts) out += k + "\t" + v + "\n";
  return out;
}

SaveToolConfig Config(std::ostringstream& out, std::ostringstream& err) {
  SaveToolConfig c;
  c.password = build::kStorePassword;
  c.salt = build::kStoreSalt;
  c.out = &out;
  c.err = &err;
  return c;
}

// Shared with the child: whether it is inside a save right now.
struct Shared {
  std::atomic<int> saving{0};
};

[[noreturn]] void SaveForever(const std::string& dir, long generation, int ack_fd, Shared* shared) {
  const std::string file = dir + "/import.txt";
  for (;; ++generation) {
    std::ofstream(file, std::ios::trunc) << ImportFile(TextsOf(generation));
    std::ostringstream out, err;
    shared->saving = 1;
    const int rc = RunSaveTool({"import", "--data-dir", dir, file}, Config(out, err));
    shared->saving = 0;
    if (rc != 0) {
      std::fprintf(stderr, "child: import failed: %s\n", err.str().c_str());
      _exit(3);
    }
    if (write(ack_fd, &generation, sizeof generation) != sizeof generation) _exit(4);
  }
}

std::map<std::string, std::string> ParseDump(const std::string& dump) {
  std::map<std::string, std::string> texts;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    auto tab = line.find('\t');
    if (tab != std::string::npos) texts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return texts;
}

// ---- the real game ----

struct GameRun {
  int code = -1;
  std::string out;
};

// Runs the game with `args` (stdout and stderr kept), killed after `kill_after_us` when that is >= 0.
GameRun RunGame(const std::string& game, const std::vector<std::string>& args, long kill_after_us, bool* killed) {
  GameRun run;
  int out_fd[2];
  if (pipe(out_fd) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    dup2(out_fd[1], 1);
    dup2(out_fd[1], 2);
    close(out_fd[0]);
    close(out_fd[1]);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv{const_cast<char*>(game.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(game.c_str(), argv.data());
    _exit(127);
  }
  close(out_fd[1]);
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = read(out_fd[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<std::size_t>(n));
  });
  if (kill_after_us >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
    *killed = kill(child, SIGKILL) == 0;
  }
  int status = 0;
  waitpid(child, &status, 0);
  reader.join();
  close(out_fd[0]);
  if (killed && kill_after_us >= 0) *killed = *killed && WIFSIGNALED(status);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

long SaveNumberOf(const std::string& verify_out) {
  const auto at = verify_out.find("binding: ok (save ");
  return at == std::string::npos ? -1 : std::atol(verify_out.c_str() + at + 18);
}

int KillTheGame(const std::string& game, int kills, unsigned seed, const std::string& dir) {
  const std::string data = dir + "/player", input = dir + "/saves.txt";
  {
    std::ofstream in(input);
    for (int i = 0; i < 3000; ++i) in << 2 + i << " tap Button_Fidelity\n" << 2.5 + i << " tap Button_Fidelity_Cerrar\n";
  }
  const std::string board = std::string(MOTOS_SOURCE_DIR) + "/bench/fixtures/busy_board.txt";
  if (GameRun r = RunGame(game, {"save", "import", "--data-dir", data, board}, -1, nullptr); r.code != 0) {
    std::fprintf(stderr, "cannot import the busy board: %s\n", r.out.c_str());
    return 1;
  }
  // A first whole session, so the kills find a store the game itself wrote.
  if (GameRun r = RunGame(game, {"--headless", "--minutes", "0.05", "--data-dir", data}, -1, nullptr); r.code != 0) {
    std::fprintf(stderr, "the game does not run: %s\n", r.out.c_str());
    return 1;
  }
  // The input saves for about 50 minutes of the game's clock, far longer than
  // any run lasts here: every run is killed, from its start-up on.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> delay_us(50000, 1200000);
  long last_save = -1;
  int killed_runs = 0, with_journal = 0, restarts = 0, failures = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int k = 0; k < kills; ++k) {
    bool killed = false;
    RunGame(game, {"--headless", "--minutes", "60", "--input", input, "--data-dir", data}, delay_us(rng), &killed);
    killed_runs += killed;
    // A journal left with something in it: killed inside a save (or its checkpoint).
    std::error_code ec;
    if (fs::exists(data + "/motos.db-wal", ec) && fs::file_size(data + "/motos.db-wal", ec) > 0) ++with_journal;
    std::ostringstream vout, verr;
    const int verify = RunSaveTool({"verify", "--data-dir", data}, Config(vout, verr));
    const long number = SaveNumberOf(vout.str());
    if (verify != 0 || number < last_save) {
      ++failures;
      std::fprintf(stderr, "kill %d: verify %d, save number %ld after %ld\n%s%s", k, verify, number, last_save,
                   vout.str().c_str(), verr.str().c_str());
      continue;
    }
    last_save = number;
    if (k % 5 == 4) {
      GameRun again = RunGame(game, {"--headless", "--minutes", "0.02", "--data-dir", data}, -1, nullptr);
      ++restarts;
      if (again.code != 0 || again.out.find("player prefs saved to disk") == std::string::npos ||
          again.out.find("is damaged") != std::string::npos) {
        ++failures;
        std::fprintf(stderr, "kill %d: the next start failed (exit %d):\n%s\n", k, again.code, again.out.c_str());
      }
    }
  }
  const double seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() / 1000.0;
  std::printf("kill -9 of the real game: %d runs (seed %u), %d killed before their end, %d with a journal in flight, "
              "last save number %ld, %.1f s\n",
              kills, seed, killed_runs, with_journal, last_save, seconds);
  std::printf("starts after a kill: %d, torn, unverifiable, gone back or not starting: %d\n", restarts, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int kills = 40;
  unsigned seed = std::random_device{}();
  std::string dir = (fs::temp_directory_path() / ("motos_kill9_" + std::to_string(getpid()))).string();
  std::string game;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--kills") kills = std::atoi(argv[i + 1]);
    else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (a == "--dir") dir = argv[i + 1];
    else if (a == "--game") game = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: save_kill9 [--game MOTOS] [--kills N] [--seed S] [--dir DIR]\n");
      return 2;
    }
  }
  SetLogToStderr(false);
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (!game.empty()) {
    const int rc = KillTheGame(game, kills, seed, dir);
    fs::remove_all(dir);
    return rc;
  }
  auto* shared = static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (shared) Shared();

  // The first save, acknowledged before any kill.
  long acked = 0;
  {
    std::ofstream(dir + "/import.txt", std::ios::trunc) << ImportFile(TextsOf(0));
    std::ostringstream out, err;
    if (RunSaveTool({"import", "--data-dir", dir, dir + "/import.txt"}, Config(out, err)) != 0) {
      std::fprintf(stderr, "first save failed: %s\n", err.str().c_str());
      return 1;
    }
  }
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, 60000);
  int mid_save = 0, got_acked = 0, got_next = 0, failures = 0;
  for (int k = 0; k < kills; ++k) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return 1;
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      close(pipe_fd[0]);
      SaveForever(dir, acked + 1, pipe_fd[1], shared);
    }
    close(pipe_fd[1]);
    // Wait for the first save of this child, then kill it at a random moment.
    long g = 0;
    if (read(pipe_fd[0], &g, sizeof g) == sizeof g) acked = g;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    const bool was_saving = shared->saving.load() == 1;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipe_fd[0], &g, sizeof g) == sizeof g) acked = g;
    close(pipe_fd[0]);
    if (was_saving) ++mid_save;

    std::ostringstream vout, verr, dout, derr;
    const int verify = RunSaveTool({"verify", "--data-dir", dir}, Config(vout, verr));
    const int dump = RunSaveTool({"dump", "--data-dir", dir}, Config(dout, derr));
    const auto found = ParseDump(dout.str());
    const bool is_acked = found == TextsOf(acked);
    const bool is_next = !is_acked && found == TextsOf(acked + 1);
    if (verify != 0 || dump != 0 || (!is_acked && !is_next)) {
      ++failures;
      std::fprintf(stderr, "kill %d: verify %d, dump %d, store holds %s (last acknowledged save %ld)\n%s%s", k, verify,
                   dump, found.empty() ? "nothing" : "another save", acked, verr.str().c_str(), derr.str().c_str());
      continue;
    }
    if (is_acked) ++got_acked;
    if (is_next) {
      ++got_next;
      acked += 1;  // the save in flight had committed: it is the one to keep now
    }
  }
  std::printf("kill -9 runs: %d (seed %u), %d of them inside a save\n", kills, seed, mid_save);
  std::printf("store afterwards: last acknowledged save %d, the save in flight (committed, not yet acknowledged) %d, "
              "torn or unverifiable %d\n",
              got_acked, got_next, failures);
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}

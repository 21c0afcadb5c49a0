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
  return {{"moto", t.moto}, {"slot", t.slot}, {"money", t.money}, {"others", t.others}, {"services", t.services}};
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

}  // namespace

int main(int argc, char** argv) {
  int kills = 40;
  unsigned seed = std::random_device{}();
  std::string dir = (fs::temp_directory_path() / ("motos_kill9_" + std::to_string(getpid()))).string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--kills") kills = std::atoi(argv[i + 1]);
    else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (a == "--dir") dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: save_kill9 [--kills N] [--seed S] [--dir DIR]\n");
      return 2;
    }
  }
  SetLogToStderr(false);
  fs::remove_all(dir);
  fs::create_directories(dir);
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

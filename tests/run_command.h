// Runs a command line in a shell and keeps what it printed (stdout and stderr
// together) and its exit status (-1 when it did not exit normally).
//
//   RunResult r = RunCommand(MotosCommand("save dump --data-dir " + dir));
//   EXPECT_EQ(r.code, 0) << r.out;
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace motos::test {

struct RunResult {
  int code = -1;
  std::string out;
};

inline RunResult RunCommand(const std::string& cmd) {
  RunResult r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The built game with no window and no sound, `env` set before it.
inline std::string MotosCommand(const std::string& args, const std::string& env = "") {
  return "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " " + std::string(MOTOS_TEST_BIN_DIR) + "/motos " +
         args;
}

}  // namespace motos::test

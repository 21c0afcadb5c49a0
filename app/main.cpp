/*
 * Parses the arguments, then answers a bad command line with status 2, prints the help, or returns
 * whatever status RunGame gives.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = motos::ParseCommandLine(args, &error);
  if (!cl) {
    std::fprintf(stderr, "motos: %s\n", error.c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(motos::HelpText(), stdout);
    return 0;
  }
  return motos::RunGame(*cl);
}

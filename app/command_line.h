// The command line of motos.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace motos {

struct CommandLine {
  bool help = false;
  bool headless = false;
  double minutes = -1;  // < 0: not given
  bool seed_given = false;
  unsigned seed = 0;
  std::string data_dir;
  std::string lang;
  bool offline = false;
  std::string installer;
  std::string screenshot;
  std::string elements;  // --elements: the listing of what the frame at --at draws
  double at = -1;
  // The window's size and the screenshot's frame, in pixels.
  int width = 540;
  int height = 960;
  std::string input;
  std::string videos = "watch";  // watch | skip
  // "motos save ..." hands the rest to the save tool.
  bool save_tool = false;
  std::vector<std::string> save_args;
  // "motos simulate ...": the balancing simulator takes the rest.
  bool simulate = false;
  std::vector<std::string> simulate_args;
  // "motos notifications list": print the scheduled notifications.
  bool notifications_list = false;
};

// Parses argv (without the program name). On a bad flag gives nullopt and a message.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
const char* HelpText();
// The player's data folder: $XDG_DATA_HOME/motos, else $HOME/.local/share/motos,
// else the account's home from the password database; "" when there is none.
std::string DefaultDataDir();
// What the game says when DefaultDataDir is "" and no --data-dir was given.
std::string NoDataDirMessage();

}  // namespace motos

// "motos save ...": look at, replace and check the saved game of a data
// folder from the command line.
//
//   motos save dump   --data-dir DIR        the five texts, KEY<TAB>TEXT per line
//   motos save import --data-dir DIR FILE   write five texts from a dump file
//   motos save verify --data-dir DIR        the store opens, authenticates and
//                                           every text reads back clean
//
// dump and verify work on a copy of the store file, so a damaged store is
// reported but never moved or changed. import checks the whole file before
// it touches the store and writes nothing when any line is wrong.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "core/game_store.h"

namespace motos {

struct SaveToolConfig {
  std::string password;
  std::string salt;
  // Used when no --data-dir is given; empty makes --data-dir required.
  std::string default_data_dir;
  std::ostream* out = nullptr;  // nullptr: std::cout
  std::ostream* err = nullptr;  // nullptr: std::cerr
};

// `args` are the words after "motos save" (a leading "save" is skipped).
// Returns the exit status: 0 done, 1 failed or found damage (with the reason
// on err), 2 wrong usage, 5 (import) the folder is in use by a running game.
inline constexpr int kSaveToolFolderInUse = 5;
int RunSaveTool(const std::vector<std::string>& args, const SaveToolConfig& config);

// ParseSaveImport (the import file's form) is in core/game_store.h.

}  // namespace motos

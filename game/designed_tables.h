// The designed tables of data/ checked all at once, the way the panels read
// them, so a bad table can be named at start rather than when its panel opens.
#pragma once
#include <string>
#include <vector>

namespace motos {

// One line per problem, "FILE: ENTRY: REASON"; empty when every table is sound.
// `data_root` is the game's read-only data folder.
std::vector<std::string> CheckDesignedTables(const std::string& data_root);

}  // namespace motos

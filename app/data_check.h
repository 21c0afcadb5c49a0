// The game's own data, checked whole before anything starts: the scenes,
// every template the game needs (missing is a fault like damaged) and every
// other one under data/templates/, and every designed table. A game that
// would otherwise fail later (a rider's moto vanishing, a panel on defaults,
// a loading screen that never ends) stops at once with one clear message.
#pragma once
#include <optional>
#include <string>

namespace motos {

// The first problem found, as "FILE: PLACE: REASON"; nullopt when all is well.
// `data_root` is the game's data folder (scenes/, templates/, the tables).
// With `keep_scenes`, the scene documents read for the check are kept for the
// game's own loads of them (read and parsed once).
std::optional<std::string> CheckGameData(const std::string& data_root, bool keep_scenes = false);

}  // namespace motos

// Fills the typed seams the lower layers declare (core/game_hooks.h).
#pragma once
#include "core/game_hooks.h"

namespace motos {

class GameDirector;
class ManagementApp;

// Fills the manager's hooks; they call into the shop, the guide and the
// director beside the manager.
void WireGameHooks(ManagementApp& app, GameDirector& director);

}  // namespace motos

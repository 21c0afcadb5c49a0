// Fills the typed seams the lower layers declare (core/game_hooks.h).
#pragma once
#include "core/game_hooks.h"

namespace motos {

class ManagementApp;

// Fills the manager's hooks; they call into the shop and the guide.
void WireGameHooks(ManagementApp& app);

}  // namespace motos

// Fills the typed seams the lower layers declare (core/game_hooks.h).
#pragma once
#include "core/game_hooks.h"

namespace motos {

void WireGameHooks(GameHooks& hooks);

}  // namespace motos

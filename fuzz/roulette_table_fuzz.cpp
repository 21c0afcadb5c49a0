/*
 * Aborts if any input bytes yield non-positive spin screws or a turbo time not above zero, NaN
 * included.
 */
#include "fuzz/table_fuzz.h"
#include "shop/roulette.h"

MOTOS_TABLE_FUZZ("roulette.json", {
  const motos::RouletteTable t = motos::LoadRouletteTable(path, &problems);
  if (t.spin_screws <= 0 || !(t.turbo_seconds > 0)) std::abort();
})

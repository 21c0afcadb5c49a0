/*
 * Aborts if any input bytes yield a money cost or wheel limit of zero or less.
 */
#include "fuzz/table_fuzz.h"
#include "shop/wheels.h"

MOTOS_TABLE_FUZZ("wheels.json", {
  const motos::WheelsTable t = motos::LoadWheelsTable(path, &problems);
  if (t.money_cost <= 0 || t.limit_wheels <= 0) std::abort();
})

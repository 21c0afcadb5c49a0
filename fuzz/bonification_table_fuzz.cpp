/*
 * Aborts if the loaded table has screws_amount or screws_factor at zero or below.
 */
#include "fuzz/table_fuzz.h"
#include "shop/bonification.h"

MOTOS_TABLE_FUZZ("bonification.json", {
  const motos::BonificationTable t = motos::LoadBonificationTable(path, &problems);
  if (t.screws_amount <= 0 || t.screws_factor <= 0) std::abort();
})

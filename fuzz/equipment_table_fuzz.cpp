/*
 * Aborts if the loader returns an item with an empty name.
 */
#include "fuzz/table_fuzz.h"
#include "shop/equipment_shop.h"

MOTOS_TABLE_FUZZ("equipment.json", {
  for (const motos::Item& item : motos::LoadEquipmentTable(path, &problems))
    if (item.itemName.empty()) std::abort();
})

/*
 * Runs the five table loaders one after another over one shared problem list, so a refused table
 * does not keep the later ones from being checked. Only the problems are handed back.
 */
#include "game/designed_tables.h"

#include "shop/bonification.h"
#include "shop/equipment_shop.h"
#include "shop/new_level.h"
#include "shop/roulette.h"
#include "shop/wheels.h"

namespace motos {

std::vector<std::string> CheckDesignedTables(const std::string& data_root) {
  std::vector<std::string> problems;
  auto at = [&](const char* name) { return data_root + "/" + name; };
  LoadRouletteTable(at("roulette.json"), &problems);
  LoadWheelsTable(at("wheels.json"), &problems);
  LoadBonificationTable(at("bonification.json"), &problems);
  LoadEquipmentTable(at("equipment.json"), &problems);
  LevelTable::Load(at("levels.json"), &problems);
  return problems;
}

}  // namespace motos

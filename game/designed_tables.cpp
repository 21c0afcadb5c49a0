#include "game/designed_tables.h"

#include "platform/table_reader.h"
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
  // Here nothing falls back: the caller decides what a bad table means.
  const std::string tail = TableReader::kDefaultsUsed;
  for (auto& p : problems)
    if (p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0)
      p.resize(p.size() - tail.size());
  return problems;
}

}  // namespace motos

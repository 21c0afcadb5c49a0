#include "fuzz/table_fuzz.h"
#include "platform/data_error.h"
#include "shop/new_level.h"

// The level table is read from its text; the file form goes through the same
// JSON reader as every table.
MOTOS_TABLE_FUZZ("levels.json", {
  motos::DataError read;
  if (motos::ReadJsonData(path, &read)) {
    std::string why;
    (void)motos::LevelTable::Parse(std::string(motos::fuzz::Bytes(data, size)), &why);
  } else {
    problems.push_back(read.Text());
  }
})

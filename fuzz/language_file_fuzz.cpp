// Arbitrary bytes as a language file: read into a table as the manager reads
// one, then looked up.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/log.h"
#include "services/localization.h"

using namespace motos;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unordered_map<std::string, std::string> table;
  std::string reason;
  const bool ok = ParseLanguageItems(text, table, &reason);
  if (!ok && !table.empty()) __builtin_trap();  // a refused file leaves nothing behind
  for (const char* key : {"sec", "Shop", "no_connection", ""}) (void)table.count(key);
  (void)Tr("sec");
  return 0;
}

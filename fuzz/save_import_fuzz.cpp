// Arbitrary bytes as a "motos save import" file. What the parser takes must be
// five clean texts.
#include <cstdint>
#include <cstdlib>

#include "app/save_tool.h"
#include "core/saved_game.h"
#include "fuzz/fuzz_support.h"
#include "platform/log.h"

using namespace motos;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> texts;
  std::string error;
  if (!ParseSaveImport(std::string(fuzz::Bytes(data, size)), "import.txt", texts, error)) return 0;
  if (texts.size() != 5) std::abort();
  for (const auto& [key, text] : texts)
    if (!CheckSavedText(key, text).Clean()) std::abort();
  return 0;
}

// Arbitrary bytes as the store file motos.db: opened, authenticated and read.
// A store that opens must give back its texts; a damaged one is kept aside.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/pref_store.h"

using namespace motos;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::FreshFile("motos.db", fuzz::Bytes(data, size));
  PrefStore store;
  const auto opened = store.Open(path, "fuzz-Password#17x", "fuzz/Salt+for=18xy", [](const std::string&) {});
  for (const char* key : {"moto", "slot", "money", "others", "services"}) (void)store.GetString(key);
  if (opened.Persistent()) {
    store.SetString("moto", "after");
    (void)store.Save();
  }
  return 0;
}

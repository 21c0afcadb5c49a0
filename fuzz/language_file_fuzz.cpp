// Arbitrary bytes as a language file: loaded as the device's language and
// looked up; the English file stays the shipped one.
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "services/localization.h"

using namespace motos;

namespace {
Engine* g_engine = nullptr;
std::string g_root;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  g_root = fuzz::ScratchDir() + "/data";
  std::filesystem::create_directories(g_root + "/localization");
  std::filesystem::copy_file(std::string(MOTOS_DATA_DIR) + "/localization/localizedText_en.json",
                             g_root + "/localization/localizedText_en.json");
  EngineOptions o;
  o.headless = true;
  o.data_root = g_root;
  g_engine = new Engine(o);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_root + "/localization/localizedText_xx.json";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  LoadLanguage("xx");
  for (const char* key : {"sec", "Shop", "no_connection", ""}) (void)Tr(key);
  return 0;
}

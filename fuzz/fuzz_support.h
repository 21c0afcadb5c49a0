// Helpers shared by the fuzz targets: a scratch folder in memory and files in it.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace motos::fuzz {

// One folder per process, on /dev/shm when there is one (no disk writes).
inline const std::string& ScratchDir() {
  // Never freed: the clean-up at exit runs after static objects are gone.
  static const std::string& dir = *new std::string([] {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string d = base + "/motos_fuzz_" + std::to_string(::getpid());
    std::filesystem::create_directories(d);
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(ScratchDir(), ec); });
    return d;
  }());
  return dir;
}

// Empties the scratch folder and writes `bytes` as `name` in it; gives the path.
inline std::string FreshFile(const std::string& name, std::string_view bytes) {
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(ScratchDir(), ec)) std::filesystem::remove_all(e.path(), ec);
  const std::string path = ScratchDir() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace motos::fuzz

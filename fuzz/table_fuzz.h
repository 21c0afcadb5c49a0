// One designed table's reader fed arbitrary bytes as its file. A refused
// table names its file and keeps the defaults; a taken one is in range.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"

#define MOTOS_TABLE_FUZZ(file_name, check)                                                   \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                                       \
    motos::SetLogToStderr(false);                                                            \
    return 0;                                                                                \
  }                                                                                          \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                  \
    const std::string path = motos::fuzz::FreshFile(file_name, motos::fuzz::Bytes(data, size)); \
    std::vector<std::string> problems;                                                       \
    check;                                                                                   \
    for (const std::string& p : problems)                                                    \
      if (p.compare(0, path.size(), path) != 0 || p.rfind(path + ": " + path, 0) == 0) /* named once */ \
        std::abort();                                                                        \
    return 0;                                                                                \
  }

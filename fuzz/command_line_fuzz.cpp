// Arbitrary bytes as a command line (words split at NUL bytes). Whatever is
// taken must be within the documented bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_support.h"

using namespace motos;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string word;
  for (char c : fuzz::Bytes(data, size)) {
    if (c == '\0') {
      args.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) args.push_back(word);
  std::string error;
  auto cl = ParseCommandLine(args, &error);
  if (!cl) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (cl->minutes > 525600 || cl->at > 31536000) std::abort();
  if (cl->videos != "skip" && cl->videos != "watch") std::abort();
  return 0;
}

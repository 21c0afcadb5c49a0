// Arbitrary bytes as an --input file. A script that parses keeps its times in
// order and its actions whole.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/input_script.h"

using namespace motos;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto script = InputScript::Parse(std::string(fuzz::Bytes(data, size)), &error);
  if (!script) return 0;
  double last = 0;
  for (const InputAction& a : script->actions()) {
    if (!(a.at >= last)) std::abort();
    last = a.at;
    if (a.kind != InputAction::Back && !a.a.is_point && a.a.name.empty()) std::abort();
  }
  return 0;
}

/*
 * Gives UTC time from a replaceable function, or from the system clock while none is set.
 */
#include "core/wall_clock.h"

namespace motos {
namespace {
std::function<UtcTime()>& Override() {
  static std::function<UtcTime()> f;
  return f;
}
}  // namespace

UtcTime NowUtc() {
  if (Override()) return Override()();
  // Floor rounds down to whole seconds, even before 1970.
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

void SetWallClock(std::function<UtcTime()> fn) { Override() = std::move(fn); }

}  // namespace motos

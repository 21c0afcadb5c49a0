// The wall clock (UTC) for dates and save minutes; tests may set it.
#pragma once
#include <chrono>
#include <functional>

namespace motos {

using UtcTime = std::chrono::sys_seconds;
UtcTime NowUtc();
// Null restores the system clock.
void SetWallClock(std::function<UtcTime()> fn);

}  // namespace motos

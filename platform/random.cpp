#include "platform/random.h"

namespace motos {

uint32_t RandomBelow(std::mt19937& g, uint32_t n) {
  if (n == 0) return 0;
  uint64_t m = uint64_t(uint32_t(g())) * n;
  uint32_t low = uint32_t(m);
  if (low < n) {
    // 2^32 mod n: the low products below it would favour some results.
    uint32_t threshold = uint32_t(-n) % n;
    while (low < threshold) {
      m = uint64_t(uint32_t(g())) * n;
      low = uint32_t(m);
    }
  }
  return uint32_t(m >> 32);
}

int RandomInRange(std::mt19937& g, int min, int max) {
  if (max <= min) return min;
  uint32_t span = uint32_t(int64_t(max) - int64_t(min));
  return int(int64_t(min) + RandomBelow(g, span));
}

float RandomUnit(std::mt19937& g) { return float(uint32_t(g()) >> 8) * (1.0f / 16777216.0f); }

float RandomInRange(std::mt19937& g, float min, float max) {
  if (!(max > min)) return min;
  float f = min + (max - min) * RandomUnit(g);
  // Rounding may land on max itself.
  return f < max ? f : min;
}

}  // namespace motos

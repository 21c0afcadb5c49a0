// Random numbers mapped to ranges by our own code, so one seed gives the same
// game on every standard library (the standard distributions are left to each
// library; std::mt19937 itself is fixed by the standard).
//
//   std::mt19937 g(7);
//   int roll = RandomBelow(g, 6) + 1;        // 1..6
//   int slot = RandomInRange(g, 1, 16);      // 1..15 (max exclusive)
//   float f = RandomUnit(g);                 // [0, 1)
#pragma once
#include <cstdint>
#include <random>

namespace motos {

// A whole number in [0, n), unbiased (Lemire's multiply-and-reject); 0 when n is 0.
uint32_t RandomBelow(std::mt19937& g, uint32_t n);
// A whole number in [min, max); min when max <= min.
int RandomInRange(std::mt19937& g, int min, int max);
// A float in [0, 1) with 24 random bits.
float RandomUnit(std::mt19937& g);
// A float in [min, max); min when max <= min.
float RandomInRange(std::mt19937& g, float min, float max);

}  // namespace motos

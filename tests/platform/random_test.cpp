// Our own mapping of the generator to ranges: one seed, one game, on any library.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/random.h"

namespace motos {
namespace {

TEST(Random, ASeedGivesTheSameDrawsEverywhere) {
  // These numbers are the contract of replays: a change here changes every seeded game.
  std::mt19937 g(7);
  std::vector<int> draws;
  for (int i = 0; i < 12; ++i) draws.push_back(RandomInRange(g, 1, 11));
  EXPECT_EQ(draws, (std::vector<int>{1, 3, 8, 4, 5, 10, 8, 5, 10, 4, 6, 3}));
}

TEST(Random, RangesHoldTheirEndsAndEmptyRangesGiveTheirStart) {
  std::mt19937 g(1);
  struct Case { int min, max; };
  for (Case c : {Case{1, 2}, Case{-5, 5}, Case{0, 1 << 30}, Case{INT_MIN, INT_MAX}, Case{INT_MAX - 1, INT_MAX}}) {
    for (int i = 0; i < 2000; ++i) {
      int v = RandomInRange(g, c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
    }
  }
  EXPECT_EQ(RandomInRange(g, 4, 4), 4);
  EXPECT_EQ(RandomInRange(g, 9, 2), 9);
  EXPECT_EQ(RandomBelow(g, 0), 0u);
  for (int i = 0; i < 2000; ++i) {
    float f = RandomInRange(g, -1.5f, 2.f);
    ASSERT_GE(f, -1.5f);
    ASSERT_LT(f, 2.f);
  }
  EXPECT_EQ(RandomInRange(g, 3.f, 3.f), 3.f);
}

TEST(Random, EveryResultIsEquallyLikely) {
  // A small n, and a range of 3/4 of the generator's 2^32 outputs, where a plain
  // modulo would give the low half 62.5% of the draws.
  std::mt19937 g(42);
  const int draws = 300000;
  int counts[3] = {};
  for (int i = 0; i < draws; ++i) ++counts[RandomBelow(g, 3)];
  for (int c : counts) EXPECT_NEAR(c, draws / 3, draws / 100);
  const uint32_t n = (1u << 31) + (1u << 30);   // 3/4 of 2^32
  int low = 0;
  for (int i = 0; i < draws; ++i) low += RandomBelow(g, n) < n / 2;
  EXPECT_NEAR(low, draws / 2, draws / 100);
}

}  // namespace
}  // namespace motos

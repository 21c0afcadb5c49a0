/*
 * Checks arithmetic on money held as groups of base 1000, where group 0 counts units and group i
 * counts steps of 1000^i. Amounts are built against a name list that they keep referring to, so
 * the fixture's list has to outlive them. The tests follow a payment: a float is split into whole
 * part and thousandths, merged into groups without carrying, then normalised into groups of 0 to
 * 999, after which prices are compared, removed, formatted and raised. Tables pin the edge cases.
 * Seeded random loops compare the results with a decimal-text rule, with 128-bit integers or with
 * a second route through the same functions.
 */
#include "core/letter_money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace motos {

// Readable failure output.
static void PrintTo(const LetterMoney& m, std::ostream* os) {
  *os << '"' << FormatMoney(m) << "\" groups";
  // Starts at index 1 or higher, so an amount below 1000 still shows its K group beside the units.
  // A carry that went missing between the two is then visible in the failure text.
  for (int j = std::max(m.TopIndex(), 1); j >= 0; --j) *os << ' ' << m.GroupAt(static_cast<std::size_t>(j));
}
static void PrintTo(MoneyStatus s, std::ostream* os) { *os << MoneyStatusText(s); }

namespace {

class LetterMoneyTest : public ::testing::Test {
 protected:
  LetterNames names = LetterNames::Standard();

  // Amount from (name, group) pairs, every other group 0.
  LetterMoney Amount(std::initializer_list<std::pair<const char*, int32_t>> groups) {
    // Zero gives every name a group at once, unlike the plain constructor, which leaves the amount
    // empty until the first Set.
    LetterMoney m = LetterMoney::Zero(names);
    // Set returns false for a name outside the list, so a typo in a test table fails here with the
    // name printed.
    for (auto [n, v] : groups) EXPECT_TRUE(m.Set(n, v)) << n;
    return m;
  }
  // A missing group comes back as -12345, a value that no test expects, so it cannot pass for a
  // group that holds 0.
  int32_t G(const LetterMoney& m, const char* name) { return m.Get(name).value_or(-12345); }
};

// ---------------------------------------------------------------- names ----

TEST_F(LetterMoneyTest, StandardNamesInOrder) {
  // 682 is the units, five single letters and 26 x 26 = 676 pairs.
  ASSERT_EQ(names.size(), 682u);
  // A pair sits at 6 + 26 x first + second, counting letters from 0: BA is 6 + 26 + 0 = 32 and ZZ
  // is 6 + 650 + 25 = 681.
  const std::vector<std::pair<int, const char*>> at = {
      {0, ""}, {1, "K"}, {2, "M"}, {3, "B"}, {4, "T"}, {5, "Q"},
      {6, "AA"}, {7, "AB"}, {31, "AZ"}, {32, "BA"}, {681, "ZZ"}};
  for (auto [i, n] : at) {
    EXPECT_EQ(names.NameAt(static_cast<std::size_t>(i)), n);
    EXPECT_EQ(names.IndexOf(n), i);
  }
  // Lookup is exact: a single letter outside the five is no name, and lower case does not match.
  EXPECT_EQ(names.IndexOf("A"), -1);
  EXPECT_EQ(names.IndexOf("k"), -1);
  EXPECT_FALSE(names.Find("ZZZ").has_value());
  EXPECT_EQ(names.NameAt(682), "");  // out of range is harmless
}

TEST_F(LetterMoneyTest, NamesRebuiltInSavedOrderEqualStandard) {
  LetterNames rebuilt;
  // Append puts a name at the next index, so the saved order alone restores every index.
  for (const auto& n : names.names()) EXPECT_TRUE(rebuilt.Append(n));
  EXPECT_EQ(rebuilt, names);
  EXPECT_FALSE(rebuilt.Append("K"));  // a duplicate would make two groups one name
  EXPECT_EQ(rebuilt.size(), 682u);
  rebuilt.Clear();
  EXPECT_TRUE(rebuilt.empty());
  // The empty string is an ordinary entry, the name of the units. Once the list is cleared it is
  // unknown like any other name.
  EXPECT_EQ(rebuilt.IndexOf(""), -1);
}

// -------------------------------------------------------------- amounts ----

TEST_F(LetterMoneyTest, MapSemanticsInListOrder) {
  // An amount made from a list alone has no groups, so Get finds nothing even for a listed name,
  // yet it formats as zero.
  LetterMoney m(names);
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.Get("K").has_value());
  EXPECT_EQ(FormatMoney(m), "0");

  EXPECT_TRUE(m.Set("K", 20));  // first write fills every name
  EXPECT_EQ(m.size(), 682u);
  EXPECT_EQ(G(m, "K"), 20);
  EXPECT_EQ(G(m, "ZZ"), 0);
  EXPECT_FALSE(m.Set("nope", 1));

  std::size_t i = 0;
  // Iteration yields name and value together in list order, zero groups included, so index 1 is K
  // and is the only one holding 20.
  for (auto [name, value] : m) {
    EXPECT_EQ(name, names.NameAt(i));
    EXPECT_EQ(value, i == 1 ? 20 : 0);
    ++i;
  }
  EXPECT_EQ(i, 682u);

  m.Clear();
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.begin(), m.end());
}

TEST_F(LetterMoneyTest, AmountGrowsWithItsList) {
  // A save appends names and sets groups one by one.
  LetterNames list;
  // The amount is tied to the list object and not to its contents at this moment: names appended
  // later can be set straight away.
  LetterMoney m(list);
  for (const auto& n : names.names()) {
    ASSERT_TRUE(list.Append(n));
    // Each Set comes right after its Append. The other way round the name would still be unknown
    // and Set would return false.
    ASSERT_TRUE(m.Set(n, n == "M" ? 7 : 0));
  }
  EXPECT_EQ(m.size(), 682u);
  EXPECT_EQ(FormatMoney(m), "7.000 M");
}

// ---------------------------------------------------- split thousandths ----

TEST(SplitThousandthsTest, Table) {
  // The split works on the value rounded to 7 significant digits, then to three decimals. In
  // 0.9996 the second step gives 1000 thousandths, which must carry into the whole part as {1, 0}.
  // For a negative value the sign stays on the whole part, so -3.25 gives -3 and 250.
  struct Case { float v; int32_t whole; int th; };
  const Case cases[] = {
      {1.2f, 1, 200},   {614.4f, 614, 400}, {0.84f, 0, 840},  {300.0f, 300, 0},
      {0.9996f, 1, 0},  {300.7f, 300, 700}, {999.999f, 999, 999}, {0.0f, 0, 0},
      {1.0005f, 1, 1},  // 1.00049996.. is 1.000500 in 7 digits, then rounds up
      {0.0004f, 0, 0},  {0.0005f, 0, 1},    {-3.25f, -3, 250},
      {1234566.5f, 1234567, 0},     // a true halfway case goes away from zero
      {123456789.0f, 123456800, 0}, // only 7 digits survive
      {2147483000.0f, 2147483000, 0},
  };
  for (const auto& c : cases) {
    auto s = SplitThousandths(c.v);
    ASSERT_TRUE(s.has_value()) << c.v;
    EXPECT_EQ(s->whole, c.whole) << c.v;
    EXPECT_EQ(s->thousandths, c.th) << c.v;
  }
  // No result is given for values that are not finite or whose whole part does not fit an int32_t.
  // 2147483648 is 2^31, one past the largest.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    2147483648.0f, 3e9f, -3e9f, 1e20f}) {
    EXPECT_FALSE(SplitThousandths(bad).has_value()) << bad;
  }
}

// The rule written the slow way, on decimal text: 7 significant digits,
// then three decimals, both with halves away from zero.
long long RoundKeep(const std::string& d, long keep) {
  // Fewer than zero kept digits means the value lies below a tenth of the last place, so it rounds
  // to 0. With keep equal to 0 the first digit still decides: 0.0005 becomes one thousandth.
  if (keep < 0) return 0;
  long long v = 0;
  for (long i = 0; i < keep; ++i) v = v * 10 + (i < static_cast<long>(d.size()) ? d[static_cast<std::size_t>(i)] - '0' : 0);
  // Looking at one digit is enough for halves away from zero, since a 5 rounds up whatever follows
  // it.
  if (keep < static_cast<long>(d.size()) && d[static_cast<std::size_t>(keep)] >= '5') ++v;
  return v;
}

// Only digits are collected and the sign is dropped, so this reference holds for values of zero
// and above.
Thousandths ReferenceSplit(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.30e", static_cast<double>(v));
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  // The loop stopped on the 'e', so the text after it is the signed decimal exponent of the first
  // digit.
  int exponent = std::atoi(p + 1);
  long long q7 = RoundKeep(digits, 7);  // value = q7 x 10^(exponent - 6)
  long long total;
  // From 1000 up, the seven digits already end at or above the thousandths place, so scaling is
  // exact. The largest exponent in use is 9, which gives about 10^13 and fits easily.
  if (exponent >= 3) {
    total = q7;
    for (int i = 0; i < exponent - 3; ++i) total *= 10;
  } else {
    std::string s = std::to_string(q7);
    // Drops the last 3 - exponent digits of q7. For 0.9996, q7 is 9996000 and the exponent is -1,
    // so 3 digits stay: 999, rounded up by the 6 to 1000. Counting from the string's size stays
    // right when rounding made q7 eight digits long.
    total = RoundKeep(s, static_cast<long>(s.size()) - (3 - exponent));
  }
  return {static_cast<int32_t>(total / 1000), static_cast<int>(total % 1000)};
}

TEST(SplitThousandthsTest, AgreesWithDecimalTextRule) {
  std::mt19937 rng(7);
  // Drawing the exponent evenly covers small and large magnitudes alike, from values that round to
  // 0 up to about 1.6e9.
  std::uniform_real_distribution<double> exp10(-3.5, 9.2);
  std::uniform_int_distribution<int> thousandths(0, 999999);
  int checked = 0;
  for (int k = 0; k < 200000; ++k) {
    float v;
    if (k % 2) {
      v = static_cast<float>(std::pow(10.0, exp10(rng)));
    } else {  // prices as written: up to three decimals
      // Such a price has at most six significant digits, so rounding to 7 recovers exactly the
      // decimals that were written.
      v = static_cast<float>(thousandths(rng) / 1000.0);
    }
    if (!(v < 2.1e9f)) continue;
    auto got = SplitThousandths(v);
    ASSERT_TRUE(got.has_value()) << v;
    Thousandths want = ReferenceSplit(v);
    ASSERT_EQ(*got, want) << "value " << static_cast<double>(v);
    ++checked;
  }
  EXPECT_GT(checked, 150000);
}

// ------------------------------------------------- add and normalise ----

TEST_F(LetterMoneyTest, MergeAddThenNormalize) {
  LetterMoney m = Amount({{"", 999}});
  // Merging does not carry: 1.2 K puts 1 into K and 200 into the units, which stand at 1199 until
  // NormalizeMoney turns them into 199 and one more K.
  ASSERT_EQ(MergeAddMoney(m, {{"K", 1.2f}}), MoneyStatus::Ok);
  EXPECT_EQ(G(m, ""), 1199);
  EXPECT_EQ(G(m, "K"), 1);
  ASSERT_EQ(NormalizeMoney(m), MoneyStatus::Ok);
  EXPECT_EQ(G(m, ""), 199);
  EXPECT_EQ(G(m, "K"), 2);
  EXPECT_EQ(FormatMoney(m), "2.199 K");

  LetterMoney a = LetterMoney::Zero(names);
  // The units have no group below them, so the 0.7 of 300.7 is dropped and not rounded up.
  ASSERT_EQ(MergeAddMoney(a, {{"K", 0.84f}, {"", 300.7f}}), MoneyStatus::Ok);
  EXPECT_EQ(G(a, ""), 1140);  // 840 from K's thousandths, 300 whole units
  EXPECT_EQ(G(a, "K"), 0);

  LetterMoney c = Amount({{"", 1500}, {"K", 999}});
  // The carry ripples: 1500 leaves 500 and carries 1, K becomes 1000, leaves 0 and carries 1 into
  // M.
  ASSERT_EQ(NormalizeMoney(c), MoneyStatus::Ok);
  EXPECT_EQ(G(c, ""), 500);
  EXPECT_EQ(G(c, "K"), 0);
  EXPECT_EQ(G(c, "M"), 1);
}

TEST_F(LetterMoneyTest, OrderOfIncrementsDoesNotMatter) {
  // K appears twice and the letters are not in list order. Because the sums are made on integer
  // groups, reversing the items cannot change the result as it could with float sums.
  MoneyIncrements inc = {{"Q", 12.345f}, {"", 999.9f}, {"K", 998.5f}, {"T", 0.001f}, {"K", 3.5f}};
  LetterMoney a = Amount({{"K", 20}});
  LetterMoney b = a;
  ASSERT_EQ(MergeAddMoney(a, inc), MoneyStatus::Ok);
  std::reverse(inc.begin(), inc.end());
  ASSERT_EQ(MergeAddMoney(b, inc), MoneyStatus::Ok);
  NormalizeMoney(a);
  NormalizeMoney(b);
  EXPECT_EQ(a, b);

  // The pre-resolved form gives the same result.
  LetterMoney c = Amount({{"K", 20}});
  // Names are looked up once here and replaced by list indices, which MergeAddMoneyAt then uses
  // directly.
  auto resolved = ResolveIncrements(names, inc);
  ASSERT_TRUE(resolved.has_value());
  ASSERT_EQ(MergeAddMoneyAt(c, *resolved), MoneyStatus::Ok);
  NormalizeMoney(c);
  EXPECT_EQ(a, c);
}

TEST_F(LetterMoneyTest, AccumulateIncrementMergesSameLetter) {
  MoneyIncrements pending;
  AccumulateIncrement(pending, "K", 1.5f);
  AccumulateIncrement(pending, "", 300.0f);
  AccumulateIncrement(pending, "K", 2.0f);
  // The second K is added to the first entry, which keeps its place, so the list holds one item
  // per letter: K with 1.5 + 2.0, then the units.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].first, "K");
  EXPECT_FLOAT_EQ(pending[0].second, 3.5f);
}

TEST_F(LetterMoneyTest, BadIncrementsLeaveAmountUnchanged) {
  const LetterMoney before = Amount({{"", 5}, {"K", 20}});
  struct Case { MoneyIncrements inc; MoneyStatus want; };
  // Each row starts with a valid K increment. If the merge stopped at the bad second item without
  // undoing the first, K would no longer be 20 and the comparison with before would fail.
  const Case cases[] = {
      {{{"K", 1.0f}, {"XYZ", 1.0f}}, MoneyStatus::UnknownLetter},
      {{{"K", 1.0f}, {"M", -1.0f}}, MoneyStatus::BadValue},
      {{{"K", 1.0f}, {"M", std::numeric_limits<float>::quiet_NaN()}}, MoneyStatus::BadValue},
      {{{"K", 1.0f}, {"M", 3e9f}}, MoneyStatus::BadValue},
      {{{"K", 2e9f}, {"K", 2e9f}}, MoneyStatus::GroupOverflow},  // first one undone
  };
  for (const auto& c : cases) {
    LetterMoney m = before;
    EXPECT_EQ(MergeAddMoney(m, c.inc), c.want);
    EXPECT_EQ(m, before);
  }
  // The thousandths overflow the group below while the group itself fits:
  // the increment before is undone too.
  const LetterMoney near_full = Amount({{"", 2147483000}, {"K", 20}});
  LetterMoney near = near_full;
  // The second item's 999 thousandths would take the units to 2147483999, past the int32_t limit
  // of 2147483647.
  EXPECT_EQ(MergeAddMoney(near, {{"K", 1.0f}, {"K", 0.999f}}), MoneyStatus::GroupOverflow);
  EXPECT_EQ(near, near_full);
  near = near_full;
  EXPECT_EQ(MergeAddMoney(near, {{"K", 0.647f}}), MoneyStatus::Ok) << "exactly the largest group";
  EXPECT_EQ(G(near, ""), 2147483647);

  LetterMoney m = before;
  // Valid indices run from 0 to 681, so 682 is the first one outside the list.
  const GroupIncrement outside[] = {{682, 1.0f}};
  EXPECT_EQ(MergeAddMoneyAt(m, outside), MoneyStatus::UnknownLetter);
  EXPECT_EQ(m, before);
}

TEST_F(LetterMoneyTest, NormalizeNeverLeavesGroupsOutOfRange) {
  // Carry out of the top group: clamped to the largest amount, not wrapped.
  LetterMoney top = Amount({{"ZZ", 999}, {"ZY", 999}});
  // The merge itself succeeds because a group may exceed 999 until it is normalised. ZY is then
  // 1000, its carry makes ZZ 1000, and no group is left to take the next carry.
  ASSERT_EQ(MergeAddMoney(top, {{"ZY", 1.0f}}), MoneyStatus::Ok);
  EXPECT_EQ(NormalizeMoney(top), MoneyStatus::CapacityExceeded);
  EXPECT_EQ(G(top, "ZZ"), 999);
  // The largest amount has 999 in every group, so the clamp also fills the units, which were 0.
  EXPECT_EQ(G(top, ""), 999);
  EXPECT_TRUE(top.IsNormalized());

  // A negative group (damaged data) borrows from above.
  LetterMoney neg = Amount({{"", -1}, {"K", 2}});
  // The units borrow 1000 from K: -1 becomes 999 and K drops from 2 to 1.
  EXPECT_EQ(NormalizeMoney(neg), MoneyStatus::Ok);
  EXPECT_EQ(FormatMoney(neg), "1.999 K");

  // A negative whole clamps to zero.
  LetterMoney below = Amount({{"", 5}, {"M", -1}});
  // The 5 units cannot make up for a missing million, so the whole value is below zero. The status
  // reports this and every group is cleared, not just the negative one.
  EXPECT_EQ(NormalizeMoney(below), MoneyStatus::NegativeAmount);
  EXPECT_TRUE(below.IsZero());
  for (auto [n, v] : below) ASSERT_EQ(v, 0) << n;

  // Large un-normalised groups carry over several groups.
  LetterMoney big = Amount({{"K", 2000000000}});
  // 2000000000 K carries 2000000 into M, that carries 2000 into B, and that carries 2 into T,
  // leaving zeros behind.
  EXPECT_EQ(NormalizeMoney(big), MoneyStatus::Ok);
  EXPECT_EQ(G(big, "K"), 0);
  EXPECT_EQ(G(big, "B"), 0);
  EXPECT_EQ(G(big, "T"), 2);
}

// ---------------------------------------------------------- remove money ----

TEST_F(LetterMoneyTest, RemoveWithBorrow) {
  struct Case { LetterMoney from; const char* letter; float price; const char* want; };
  // The price is turned into groups before subtracting. 1500 K is 1 M and 500 K, so 2 B becomes 1
  // B, 998 M and 500 K, shown as 1.998 B because only the group below the top is printed.
  const Case cases[] = {
      {Amount({{"M", 1}}), "K", 1.0f, "999.000 K"},
      {Amount({{"K", 20}}), "", 300.0f, "19.700 K"},
      {Amount({{"K", 20}}), "", 300.9f, "19.700 K"},  // units drop thousandths
      {Amount({{"", 500}, {"K", 1}}), "K", 0.7f, "800"},
      {Amount({{"", 500}, {"K", 1}}), "K", 1.5f, "0"},
      {Amount({{"Q", 1}}), "", 1.0f, "999.999 T"},  // borrow down five groups
      {Amount({{"B", 2}}), "K", 1500.0f, "1.998 B"},  // whole part above 999
      {Amount({{"ZZ", 3}}), "ZZ", 2.5f, "500.000 ZY"},
  };
  for (const auto& c : cases) {
    LetterMoney m = c.from;
    ASSERT_EQ(RemoveMoney(m, c.letter, c.price), MoneyStatus::Ok) << c.want;
    EXPECT_EQ(NormalizeMoney(m), MoneyStatus::Ok);
    EXPECT_EQ(FormatMoney(m), c.want);
    EXPECT_TRUE(m.IsNormalized());
  }
}

TEST_F(LetterMoneyTest, RemoveMoreThanHeldIsRefused) {
  const LetterMoney before = Amount({{"", 500}, {"K", 1}});
  struct Case { const char* letter; float price; MoneyStatus want; };
  // The balance is 1500 units. 1.501 K is 1501, too much by a single unit, and 0.002 M is 2000. A
  // refusal of any kind must leave the amount as it was.
  const Case cases[] = {
      {"K", 1.501f, MoneyStatus::NotEnoughMoney}, {"M", 0.002f, MoneyStatus::NotEnoughMoney},
      {"ZZ", 5000.0f, MoneyStatus::NotEnoughMoney}, {"XYZ", 1.0f, MoneyStatus::UnknownLetter},
      {"K", -1.0f, MoneyStatus::BadValue},
  };
  for (const auto& c : cases) {
    LetterMoney m = before;
    EXPECT_EQ(RemoveMoney(m, c.letter, c.price), c.want) << c.letter << " " << c.price;
    EXPECT_EQ(m, before);
  }
  // An amount without groups counts as zero, so a price above zero gets NotEnoughMoney rather than
  // a lookup error.
  LetterMoney empty(names);
  EXPECT_EQ(RemoveMoney(empty, "", 1.0f), MoneyStatus::NotEnoughMoney);
}

// ----------------------------------------------------------- check price ----

TEST_F(LetterMoneyTest, CheckPriceTable) {
  const LetterMoney balance = Amount({{"", 500}, {"K", 1}});  // 1.500 K
  struct Case { const char* letter; float price; bool want; };
  // Prices are compared in units, so 0.001 M is 1000 and affordable from 1500. A price in units
  // loses its decimals first, which makes 1500.9 pass. An unknown letter is refused even at price
  // 0.
  const Case cases[] = {
      {"K", 1.5f, true},   {"K", 1.501f, false}, {"K", 2.0f, false}, {"K", 0.7f, true},
      {"", 999.0f, true},  {"", 1500.0f, true},  {"", 1501.0f, false}, {"", 1500.9f, true},
      {"M", 0.001f, true}, {"M", 0.002f, false}, {"ZZ", 1.0f, false}, {"XYZ", 0.0f, false},
      {"K", std::numeric_limits<float>::quiet_NaN(), false}, {"K", -1.0f, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckPrice(balance, c.letter, c.price), c.want) << c.letter << " " << c.price;

  // An amount that is not normalised is compared by its value.
  LetterMoney raw = Amount({{"", 1500}});
  // K holds 0 here, so comparing groups from the top without carrying would wrongly find 1.5 K too
  // expensive.
  EXPECT_TRUE(CheckPrice(raw, "K", 1.5f));
  EXPECT_FALSE(CheckPrice(raw, "K", 1.6f));
}

// Arithmetic against 128-bit integers, on amounts up to 1000^12.
using i128 = __int128;
i128 Value(const LetterMoney& m) {
  i128 v = 0;
  // Reads the groups from the top as base-1000 digits. Groups above index 11 are ignored, so
  // callers must stay below 1000^12, which is 10^36 and fits in 128 bits.
  for (int j = 11; j >= 0; --j) v = v * 1000 + m.GroupAt(static_cast<std::size_t>(j));
  return v;
}

TEST_F(LetterMoneyTest, ArithmeticAgreesWithIntegers) {
  std::mt19937 rng(11);
  // Letters and tops stop at index 10. Adding a price twice can then carry into group 11 at most,
  // the last one that Value reads.
  std::uniform_int_distribution<int> group(0, 999), letter(0, 10), top(0, 10), coin(0, 3);
  for (int k = 0; k < 20000; ++k) {
    LetterMoney m = LetterMoney::Zero(names);
    int t = top(rng);
    // About one group in four is zero, which forces borrows to run through empty groups.
    for (int j = 0; j <= t; ++j) m.SetGroupAt(static_cast<std::size_t>(j), coin(rng) ? group(rng) : 0);
    int i = letter(rng);
    // Units take no thousandths, so they are left out to keep the integer price equal to what the
    // amount functions use.
    int w = group(rng), th = i > 0 ? group(rng) : 0;
    float price = static_cast<float>(w + th / 1000.0);
    i128 pow = 1;
    for (int j = 0; j < i; ++j) pow *= 1000;
    // The whole part is worth 1000^i and each thousandth 1000^(i - 1). 1.5 K gives 1000 + 500 =
    // 1500.
    i128 p = w * pow + (i > 0 ? th * (pow / 1000) : 0);
    i128 before = Value(m);
    const char* name = names.NameAt(static_cast<std::size_t>(i)).c_str();

    ASSERT_EQ(CheckPrice(m, name, price), before >= p) << k;

    LetterMoney r = m;
    MoneyStatus st = RemoveMoney(r, name, price);
    if (before >= p) {
      ASSERT_EQ(st, MoneyStatus::Ok);
      ASSERT_EQ(Value(r), before - p) << k;
      ASSERT_TRUE(r.IsNormalized());
    } else {
      ASSERT_EQ(st, MoneyStatus::NotEnoughMoney);
      ASSERT_EQ(r, m);
    }

    LetterMoney a = m;
    // The same letter is given twice, so both items must count: the expected sum is before + 2p.
    ASSERT_EQ(MergeAddMoney(a, {{name, price}, {name, price}}), MoneyStatus::Ok);
    ASSERT_EQ(NormalizeMoney(a), MoneyStatus::Ok);
    ASSERT_EQ(Value(a), before + 2 * p) << k;
  }
}

// A payment prepared once and added with its carry in one pass gives the
// groups and status of the two-step way, whatever the amount: normalised,
// damaged, empty, at the top of the list, and increments near together,
// spread, large or many.
TEST_F(LetterMoneyTest, PreparedAddMatchesAddThenNormalize) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> group(0, 999), pick(0, 99), count(0, 12);
  const int n = static_cast<int>(names.size());
  LetterNames short_list;
  // Holds only the names up to AB. Increments prepared with the full list can point past its end,
  // so both routes have to report the same UnknownLetter.
  for (int j = 0; j < 8; ++j) short_list.Append(names.NameAt(static_cast<std::size_t>(j)));
  int fast = 0, capacity = 0;
  for (int k = 0; k < 40000; ++k) {
    // One number picks the amount's traits by overlapping divisors. Shape 77 divides by 7 and by
    // 11, so its top is near ZZ and its top groups are 999, where an added increment can exceed
    // the list.
    const int shape = pick(rng);
    // The amount.
    LetterMoney m = shape < 3 ? LetterMoney(names) : LetterMoney::Zero(names);
    if (shape >= 90) m = LetterMoney::Zero(short_list);
    const int top = shape % 7 == 0 ? n - 1 - pick(rng) % 4 : pick(rng) % 14;
    const bool full = shape % 11 == 0;  // the top groups at 999: carries may leave the list
    // An empty amount gets no groups, and the index test keeps the loop inside the short list,
    // since top may be far above its 8 names.
    for (int j = 0; j <= top && m.size() > 0; ++j)
      if (static_cast<std::size_t>(j) < m.names().size())
        m.SetGroupAt(static_cast<std::size_t>(j), full && j + 3 >= top ? 999 : (pick(rng) < 70 ? group(rng) : 0));
    if (shape % 13 == 0 && top >= 0) m.SetGroupAt(static_cast<std::size_t>(top / 2), 1000 + group(rng));  // damaged
    if (shape % 17 == 0 && top >= 1) m.SetGroupAt(static_cast<std::size_t>(top - 1), -group(rng) - 1);
    if (shape % 19 != 0) NormalizeMoney(m);  // mostly what the game holds: clean
    // The increments, mostly near the amount's top.
    MoneyIncrements inc;
    const int items = shape == 50 ? 300 : count(rng);
    // The base lies two to five groups under the top, or at 0, so near increments mostly fall
    // where their carries run into existing groups.
    const int base = std::max(0, top - 2 - pick(rng) % 4);
    for (int i = 0; i < items; ++i) {
      // One draw steers both place and size, and later lines win: r = 90 meets the tests for 9 and
      // for 10 and ends as 0.
      const int r = pick(rng);
      const int at = r < 80 ? std::min(n - 1, base + pick(rng) % 3) : pick(rng) % n;
      float v = static_cast<float>(group(rng) + group(rng) / 1000.0);
      if (r % 9 == 0) v = static_cast<float>(group(rng)) * 4500.0f + 3.25f;  // whole past 2^22
      if (r % 10 == 0) v = 0.0f;
      // One such value fits a group, but two in the same group make 4.2e9 and overflow it.
      if (r == 1) v = 2.1e9f;  // can overflow a group
      inc.emplace_back(names.NameAt(static_cast<std::size_t>(at)), v);
    }
    PreparedIncrements prepared;
    ASSERT_EQ(PrepareIncrements(names, inc, prepared), MoneyStatus::Ok) << k;
    // Three copies take three routes: one pass, prepared merge then normalise, and merge by name
    // then normalise.
    LetterMoney a = m, b = m, by_name = m;
    MoneyStatus named = MergeAddMoney(by_name, inc);
    if (named == MoneyStatus::Ok) named = NormalizeMoney(by_name);
    // The second round adds the same prepared payment again, so it must not be used up by the
    // first. The copy added by name gets the payment once and is compared after round 0 only.
    for (int round = 0; round < 2; ++round) {  // a payment goes to the balance and the total
      if (prepared.sums_count() > 0 && a.IsNormalized() && &a.names() == &names) ++fast;
      const MoneyStatus got = AddPreparedNormalized(a, prepared);
      MoneyStatus want = MergeAddPrepared(b, prepared);
      if (want == MoneyStatus::Ok) want = NormalizeMoney(b);
      ASSERT_EQ(got, want) << "case " << k << " round " << round;
      ASSERT_EQ(a, b) << "case " << k << " round " << round;
      ASSERT_EQ(a.TopIndex(), b.TopIndex()) << k;
      ASSERT_EQ(a.IsNormalized(), b.IsNormalized()) << k;
      ASSERT_EQ(FormatMoney(a), FormatMoney(b)) << k;
      if (round == 0) {
        ASSERT_EQ(got, named) << k;
        ASSERT_EQ(a, by_name) << k;
      }
      if (got == MoneyStatus::CapacityExceeded) ++capacity;
    }
  }
  EXPECT_GT(fast, 20000);  // the one-pass way was taken, not only the fallback
  EXPECT_GT(capacity, 10);
}

TEST_F(LetterMoneyTest, PrepareReportsUnknownNamesBeforeBadValues) {
  PreparedIncrements p;
  // The negative K comes first, yet the unknown XYZ is reported, so names are resolved before
  // values are judged. A failed preparation leaves no items behind.
  EXPECT_EQ(PrepareIncrements(names, {{"K", -1.0f}, {"XYZ", 1.0f}}, p), MoneyStatus::UnknownLetter);
  EXPECT_EQ(p.size(), 0u);
  EXPECT_EQ(PrepareIncrements(names, {{"K", -1.0f}, {"M", 1.0f}}, p), MoneyStatus::BadValue);
  EXPECT_EQ(p.size(), 0u);
  ASSERT_EQ(PrepareIncrements(names, {{"K", 1.5f}, {"", 2.0f}}, p), MoneyStatus::Ok);
  ASSERT_EQ(p.size(), 2u);
  // Prepared with the standard list, added to an amount of a shorter one.
  LetterNames two;
  // Only index 0 exists in this list, while the prepared K refers to index 1. The units item would
  // fit, but nothing may be added when another item does not.
  two.Append("");
  LetterMoney m = LetterMoney::Zero(two);
  EXPECT_EQ(AddPreparedNormalized(m, p), MoneyStatus::UnknownLetter);
  EXPECT_EQ(m, LetterMoney::Zero(two));
}

// Prices of several groups (whole parts up to 2^31) and zero prices against
// exact integers, for amounts below, at and above the price's top group.
TEST_F(LetterMoneyTest, WidePricesAgreeWithIntegers) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> group(0, 999), letter(0, 6), pick(0, 9);
  std::uniform_int_distribution<uint32_t> whole(0, 2147483000u);
  for (int k = 0; k < 20000; ++k) {
    const int i = letter(rng);
    // Shifting by 0 to 27 bits spreads the whole parts from billions down to 15 or less, so the
    // price covers one to four groups.
    float price = pick(rng) == 0 ? 0.0f : static_cast<float>(whole(rng) >> (pick(rng) * 3));
    if (i > 0 && pick(rng) < 5) price += static_cast<float>(group(rng) / 1000.0);
    const auto split = SplitThousandths(price);
    ASSERT_TRUE(split.has_value());
    i128 pow = 1;
    for (int j = 0; j < i; ++j) pow *= 1000;
    // The exact price is built from the split and not from the drawn numbers, because a large
    // float loses the small thousandths added to it.
    const i128 p = split->whole * pow + (i > 0 ? split->thousandths * (pow / 1000) : 0);
    LetterMoney m = LetterMoney::Zero(names);
    // The amount's top lies between two groups below the price's letter and four above it.
    const int top = std::max(0, i - 2 + pick(rng) % 7);
    for (int j = 0; j <= top && j <= 11; ++j) m.SetGroupAt(static_cast<std::size_t>(j), pick(rng) ? group(rng) : 0);
    if (pick(rng) == 0) {  // exactly the price
      m = LetterMoney::Zero(names);
      // Takes group j of the price as p / 1000^j % 1000, so 1500 gives 500 units and 1 K. The
      // price must then be affordable and leave exactly 0.
      for (int j = 0; j < 12; ++j) m.SetGroupAt(static_cast<std::size_t>(j), static_cast<int32_t>(p / [j] {
        i128 d = 1;
        for (int t = 0; t < j; ++t) d *= 1000;
        return d;
      }() % 1000));
    }
    const i128 before = Value(m);
    const char* name = names.NameAt(static_cast<std::size_t>(i)).c_str();
    ASSERT_EQ(CheckPrice(m, name, price), before >= p) << k;
    LetterMoney r = m;
    const MoneyStatus st = RemoveMoney(r, name, price);
    ASSERT_EQ(st, before >= p ? MoneyStatus::Ok : MoneyStatus::NotEnoughMoney) << k;
    ASSERT_EQ(Value(r), before >= p ? before - p : before) << k;
  }
}

// ---------------------------------------------------------------- format ----

TEST_F(LetterMoneyTest, FormatTable) {
  struct Case { LetterMoney m; const char* want; };
  // The top non-zero group is shown with the group below as three padded digits, and lower groups
  // are cut, not rounded: 1.234 B hides 567 K. Units alone have no decimals and no name.
  const Case cases[] = {
      {Amount({{"K", 20}}), "20.000 K"},
      {Amount({{"", 500}, {"K", 1}}), "1.500 K"},
      {Amount({{"", 999}, {"K", 999}}), "999.999 K"},
      {Amount({{"M", 1}}), "1.000 M"},
      {Amount({{"", 890}, {"K", 567}, {"M", 234}, {"B", 1}}), "1.234 B"},
      {Amount({{"", 999}}), "999"},
      {Amount({{"", 7}}), "7"},
      {LetterMoney::Zero(names), "0"},
      {Amount({{"ZZ", 5}, {"ZY", 42}}), "5.042 ZZ"},
      {Amount({{"Q", 12}, {"T", 3}, {"B", 999}}), "12.003 Q"},
      {Amount({{"", 1500}}), "1.500 K"},  // shown by value when not normalised
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMoney(c.m), c.want);
  // The second argument replaces only the decimal point; the space before the name stays.
  EXPECT_EQ(FormatMoney(Amount({{"K", 20}}), ","), "20,000 K");
  // A separator of several bytes, a name longer than a word.
  EXPECT_EQ(FormatMoney(Amount({{"K", 7}, {"", 5}}), "\u066b"), "7\u066b005 K");
  LetterNames long_names;
  long_names.Append("");
  long_names.Append("Kilometres");
  LetterMoney far = LetterMoney::Zero(long_names);
  far.Set("Kilometres", 999);
  far.Set("", 42);
  EXPECT_EQ(FormatMoney(far), "999.042 Kilometres");
}

// ------------------------------------------------------- shown prices ----

TEST_F(LetterMoneyTest, PriceForDisplayTable) {
  // The price p is multiplied by the factor d, and a result below 1 moves one letter down: 1.2 K x
  // 0.7 is 0.84 K, shown as 840. The text is number, space, letter, so a price in units ends with
  // a space.
  struct Case { float p; const char* letter; float d; float value; const char* shown; const char* text; };
  const Case cases[] = {
      {300.0f, "", 1.0f, 300.0f, "", "300 "},
      {1.2f, "K", 1.0f, 1.2f, "K", "1.2 K"},
      {1.0f, "M", 0.9f, 900.0f, "K", "900 K"},
      {1.2f, "K", 0.7f, 840.0f, "", "840 "},
      {614.4f, "K", 1.0f, 614.4f, "K", "614.4 K"},
      {1.029897f, "M", 1.0f, 1.03f, "M", "1.03 M"},
      {336.0f, "", 0.9f, 302.0f, "", "302 "},  // 302.4 cut to whole units
      {0.5f, "", 1.0f, 0.0f, "", "0 "},  // no group below the units
      {1.0f, "K", 1.0f, 1.0f, "K", "1 K"},        // exactly 1 stays in its letter
      {0.999f, "K", 1.0f, 999.0f, "", "999 "},    // just below 1 steps down
  };
  for (const auto& c : cases) {
    auto r = PriceForDisplay(c.p, c.letter, c.d, names);
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_FLOAT_EQ(r->value, c.value) << c.text;
    EXPECT_EQ(r->letter, c.shown);
    EXPECT_EQ(r->text, c.text);
  }
  EXPECT_FALSE(PriceForDisplay(1.0f, "XYZ", 1.0f, names).has_value());
  EXPECT_FALSE(PriceForDisplay(std::numeric_limits<float>::infinity(), "K", 1.0f, names).has_value());
}

TEST_F(LetterMoneyTest, RaisedPriceSteps) {
  // Moto1 twice in a row, then single rises across the factor bands.
  auto first = RaisedPrice(300.0f, "", 1.0f, names);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (LetterValue{336.0f, ""}));
  // The second rise starts from the stored result: 336 x 1.12 is 376.32, cut to 376 because units
  // hold whole numbers.
  auto second = RaisedPrice(first->value, first->letter, 1.0f, names);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (LetterValue{376.0f, ""}));

  struct Case { float p; const char* letter; float d; float want; const char* letter_after; };
  // The factor is chosen from the price after d, but multiplies the price before it: 600 at 0.5
  // falls in the band of 300 and becomes 672. A result past 1000 is divided by 1000 and takes the
  // next letter.
  const Case cases[] = {
      {1.2f, "K", 1.0f, 1.8f, "K"},         // up to 100: x1.5
      {100.0f, "K", 1.0f, 150.0f, "K"},     // a band's limit is its own
      {100.5f, "K", 1.0f, 125.625f, "K"},
      {200.0f, "K", 1.0f, 250.0f, "K"},     // up to 250: x1.25
      {250.0f, "K", 1.0f, 312.5f, "K"},
      {250.5f, "K", 1.0f, 280.56f, "K"},    // up to 500: x1.12
      {500.0f, "K", 1.0f, 560.0f, "K"},
      {500.5f, "K", 1.0f, 525.525f, "K"},
      {600.0f, "K", 1.0f, 630.0f, "K"},     // up to 750: x1.05
      {750.0f, "K", 1.0f, 787.5f, "K"},
      {750.5f, "K", 1.0f, 773.015f, "K"},   // above: x1.03
      {800.0f, "K", 1.0f, 824.0f, "K"},
      {999.9f, "K", 1.0f, 1.029897f, "M"},  // past 1000: next letter
      {600.0f, "", 0.5f, 672.0f, ""},       // discounted 300 picks x1.12
  };
  for (const auto& c : cases) {
    auto r = RaisedPrice(c.p, c.letter, c.d, names);
    ASSERT_TRUE(r.has_value()) << c.p;
    EXPECT_FLOAT_EQ(r->value, c.want) << c.p;
    EXPECT_EQ(r->letter, c.letter_after) << c.p;
  }
  // The raised price keeps all its digits, 1.029897 M, and only the display rounds it, so later
  // rises do not build on a rounded number.
  auto shown = RaisedPrice(999.9f, "K", 1.0f, names);
  EXPECT_EQ(PriceForDisplay(shown->value, shown->letter, 1.0f, names)->text, "1.03 M");

  // Units that pass 1000 move to "K" and keep their decimals.
  auto units = RaisedPrice(990.0f, "", 1.0f, names);
  ASSERT_TRUE(units.has_value());
  // 990 x 1.03 is 1019.7. The cut to whole units must not come before the change of letter, or the
  // result would be 1.019.
  EXPECT_EQ(units->letter, "K");
  EXPECT_FLOAT_EQ(units->value, 1.0197f);

  // 999 x 1.03 passes 1000 and no letter follows ZZ, so there is no price to return.
  EXPECT_FALSE(RaisedPrice(999.0f, "ZZ", 1.0f, names).has_value());
  EXPECT_FALSE(RaisedPrice(1.0f, "XYZ", 1.0f, names).has_value());
}

}  // namespace
}  // namespace motos

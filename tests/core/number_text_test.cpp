/*
 * Checks the conversion between numbers and text that has to come out the same under any locale.
 * Writers are held to fixed digit counts, 7 for float and 15 for double, and parsers to a strict
 * grammar in which a refusal is an empty optional. Random bit patterns then go through writing and
 * reading together. The last tests compare the C library's reader with std::from_chars and
 * std::to_chars with printf, so that either one can be used without changing a value or a digit.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace motos {
namespace {

TEST(NumberTextTest, FloatGeneralForm) {
  struct Case { float v; const char* want; };
  // At most 7 significant digits are written and trailing zeros dropped. The exponent form starts
  // at 1E+07 and below 0.0001, with at least two exponent digits. Negative zero loses its sign.
  const Case cases[] = {
      {1.2f, "1.2"},           {614.4f, "614.4"},        {-3.25f, "-3.25"},
      {300.0f, "300"},         {1e8f, "1E+08"},          {1.029897f, "1.029897"},
      {0.84f, "0.84"},         {0.1f, "0.1"},            {1234567.0f, "1234567"},
      {1e7f, "1E+07"},         {16777215.0f, "1.677722E+07"},
      {1234566.5f, "1234567"},  // halfway goes away from zero
      {0.0001f, "0.0001"},     {0.00001f, "1E-05"},      {-0.000012345f, "-1.2345E-05"},
      {1.401298e-45f, "1.401298E-45"}, {std::numeric_limits<float>::max(), "3.402823E+38"},
      {0.0f, "0"},             {-0.0f, "0"},             {9999999.5f, "1E+07"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.v), c.want) << c.want;
}

TEST(NumberTextTest, DoubleGeneralForm) {
  struct Case { double v; const char* want; };
  // With 15 digits the binary error of 0.1 disappears, and a whole number of 15 digits is still
  // written out; 1E+15 is the first to need an exponent.
  const Case cases[] = {
      {0.1, "0.1"},   {1.0 / 3.0, "0.333333333333333"}, {2.5, "2.5"},
      {1e15, "1E+15"}, {123456789012345.0, "123456789012345"},
      {100000000000000.5, "100000000000001"},  // halfway at the 16th digit
      {-1234.5678, "-1234.5678"}, {86400.25, "86400.25"}, {1e-7, "1E-07"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToText(c.v), c.want) << c.want;
}

TEST(NumberTextTest, TextIsLocaleIndependent) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The pointer from setlocale may be overwritten by the next call, so the name is copied before
  // the locale changes.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no comma-decimal locale installed";
  std::string text = FloatToText(1.25f);
  auto back = ParseFloat("1.25");
  // The locale is restored before anything is checked, because a failing ASSERT returns at once
  // and would leave the comma locale on for later tests.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text, "1.25");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, 1.25f);
}

TEST(NumberTextTest, WrittenTextReadsBack) {
  std::mt19937 rng(3);
  // The default range covers every 32-bit pattern, so infinities, NaN and subnormals turn up too.
  std::uniform_int_distribution<uint32_t> bits;
  for (int k = 0; k < 100000; ++k) {
    uint32_t b = bits(rng);
    float f;
    std::memcpy(&f, &b, sizeof f);
    if (!std::isfinite(f)) continue;
    auto back = ParseFloat(FloatToText(f));
    ASSERT_TRUE(back.has_value()) << FloatToText(f);
    // Subnormal floats have fewer significant bits, so a relative bound does not hold for them;
    // they only have to parse.
    if (std::fabs(f) >= std::numeric_limits<float>::min()) {
      // Rounding to 7 digits costs at most 5e-7 of the value and reading back into a float about
      // 6e-8 more, which stays under 6e-7.
      ASSERT_LE(std::fabs(*back - f), std::fabs(f) * 6e-7f) << FloatToText(f);
    }
    double d = static_cast<double>(f) * 1.000123456789;
    std::string t = DoubleToText(d);
    auto dback = ParseDouble(t);
    ASSERT_TRUE(dback.has_value()) << t;
    // The texts are compared, not the doubles: 15 digits do not identify every double, but such a
    // text must come back unchanged.
    ASSERT_EQ(DoubleToText(*dback), t);  // 15 digits survive a round trip
  }
}

TEST(NumberTextTest, IntegerAndBoolText) {
  EXPECT_EQ(IntToText(-42), "-42");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToText(false), "False");
}

TEST(NumberTextTest, ParseInt32Strict) {
  struct Good { const char* t; int32_t v; };
  for (auto [t, v] : {Good{"0", 0}, Good{"-12", -12}, Good{"+7", 7}, Good{"007", 7},
                      Good{"2147483647", 2147483647}, Good{"-2147483648", INT32_MIN}}) {
    auto r = ParseInt32(t);
    ASSERT_TRUE(r.has_value()) << t;
    EXPECT_EQ(*r, v) << t;
  }
  // No blanks, decimals, exponents, hex, double signs or bytes outside ASCII are taken, and one
  // past either int32_t limit is refused, not clamped.
  for (const char* t : {"", "-", "+", " 1", "1 ", "1.0", "1e3", "2147483648", "-2147483649", "12a",
                        "0x10", "--1", "+-1", "\xd9\xa3"}) {
    EXPECT_FALSE(ParseInt32(t).has_value()) << t;
  }
  EXPECT_FALSE(ParseInt32(std::string(65, '1')).has_value());
  // A thousand zeros have the value 0 and leading zeros are allowed, as in 007, so this refusal is
  // for length alone.
  EXPECT_FALSE(ParseInt32(std::string(1000, '0')).has_value());
  EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(ParseInt64("9223372036854775808").has_value());
}

TEST(NumberTextTest, ParseRealStrict) {
  struct Good { const char* t; float v; };
  // A value too small for a float is accepted as 0, as 1E-50 shows, while one too large, such as
  // 1e39, is refused. The comparison treats -0 and 0 as equal.
  for (auto [t, v] : {Good{"1.2", 1.2f}, Good{"-3.25", -3.25f}, Good{"300", 300.0f},
                      Good{"1E+08", 1e8f}, Good{"1e8", 1e8f}, Good{"2.5E-3", 0.0025f},
                      Good{"+0.5", 0.5f}, Good{"-0", 0.0f}, Good{"1.401298E-45", 1.401298e-45f},
                      Good{"3.402823E+38", 3.402823e38f}, Good{"1E-50", 0.0f}}) {
    auto r = ParseFloat(t);
    ASSERT_TRUE(r.has_value()) << t;
    EXPECT_EQ(*r, v) << t;
  }
  // A decimal point needs digits on both sides and an exponent needs at least one digit. The words
  // for NaN and infinity are refused, so text that FloatToText writes for them does not read back.
  for (const char* t : {"", "1.", ".5", "1e", "1e+", "E5", "NaN", "nan", "Infinity", "inf", "-inf",
                        "1e39", "-1e39", "1,5", "1.2.3", " 1.2", "1.2 ", "--1", "0x1p3", "1.2f",
                        "1e5.5"}) {
    EXPECT_FALSE(ParseFloat(t).has_value()) << t;
  }
  EXPECT_FALSE(ParseFloat(std::string(65, '9')).has_value());
  EXPECT_FALSE(ParseDouble("1e309").has_value());
  EXPECT_EQ(ParseDouble("1e308"), 1e308);
  EXPECT_EQ(ParseDouble("123456789012345"), 123456789012345.0);
}

TEST(NumberTextTest, ParseBoolStrict) {
  EXPECT_EQ(ParseBool("True"), true);
  // Comparing the optional with false also proves that a value is present, since an empty optional
  // equals neither true nor false.
  EXPECT_EQ(ParseBool("False"), false);
  for (const char* t : {"", "true", "TRUE", "1", "0", "True ", "Yes"}) EXPECT_FALSE(ParseBool(t).has_value()) << t;
}

TEST(NumberTextTest, WholeAndPercentTexts) {
  struct Whole { double v; const char* want; };
  // Halves go away from zero, so 45.5 gives 46 and -2.5 gives -3. A small negative shows as 0
  // without a sign, and NaN shows as 0.
  for (auto [v, want] : {Whole{45.6, "46"}, Whole{45.5, "46"}, Whole{45.4, "45"}, Whole{-0.4, "0"},
                         Whole{-10.000002, "-10"}, Whole{-2.5, "-3"}, Whole{25.0, "25"},
                         Whole{std::nan(""), "0"}}) {
    EXPECT_EQ(WholeNumberText(v), want) << v;
  }
  struct Pct { float f; bool plus; const char* want; };
  // The text is (f - 1) x 100 rounded to a whole number: 0.9 as a float gives about -10.000002 and
  // must show as -10%. The flag puts a plus before a gain.
  for (auto [f, plus, want] : {Pct{1.25f, true, "+25%"}, Pct{0.9f, false, "-10%"}, Pct{1.1f, true, "+10%"},
                               Pct{1.05f, true, "+5%"}, Pct{0.95f, false, "-5%"}, Pct{2.0f, true, "+100%"}}) {
    EXPECT_EQ(FactorPercentText(f, plus), want) << want;
  }
}

}  // namespace
}  // namespace motos

// The web build reads decimals with the C library's reader: it must give the
// very values std::from_chars gives on the desktop, and refuse what it refuses.
template <class Real>
void ExpectSameAsFromChars(const std::string& text) {
  Real ours{}, theirs{};
  std::errc a = motos::detail::ReadDecimalC(text, &ours);
  auto r = std::from_chars(text.data(), text.data() + text.size(), theirs, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so success also requires that the whole
  // text was read; otherwise "1,5" would count as 1.
  bool theirs_ok = r.ec == std::errc() && r.ptr == text.data() + text.size();
  ASSERT_EQ(a == std::errc(), theirs_ok) << text;
  if (theirs_ok) {
    // Comparing bytes demands the same bit pattern, which an ordinary == would not, as it takes 0
    // and -0 for equal.
    ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text;
  } else if (r.ptr == text.data() + text.size()) {
    // When the whole text was read and still failed, the value is out of range, and the error code
    // must agree too. For malformed text it is enough that both refuse.
    EXPECT_EQ(a, r.ec) << text;
  }
}

// Written numbers take their exact digits from std::to_chars, which must
// give printf's "%.30e" to the digit (a save written by either is the same),
// on halfway cases between floats too.
TEST(NumberTextTest, ExactDigitsMatchPrintf) {
  std::mt19937_64 rng(31);
  char a[64], b[64];
  // to_chars writes no terminator, so the end pointer it returns is used to add one; the buffer
  // length passed in leaves room for it.
  auto same = [&](double v) {
    std::snprintf(a, sizeof a, "%.30e", v);
    *std::to_chars(b, b + sizeof b - 1, v, std::chars_format::scientific, 30).ptr = '\0';
    EXPECT_STREQ(a, b);
  };
  for (double v : {0.0, 1.0, 0.5, 2.5, 0.125, 1e-45, 3.4028234663852886e38, 4.9e-324, 1.7976931348623157e308})
    same(v);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) same(std::fabs(d));
    // The mask clears the sign and the lowest exponent bit, so the exponent can never be all ones
    // and the float is always finite.
    uint32_t fb = static_cast<uint32_t>(bits >> 32) & 0x7f7fffffu;
    float f;
    std::memcpy(&f, &fb, sizeof f);
    same(static_cast<double>(f));
    // The middle of two neighbouring floats fits a double exactly. Stepping towards 1e30 also
    // keeps the largest float from moving on to infinity.
    same((static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2);
    same(static_cast<double>(bits % 100000000) / 1000.0);
  }
}

TEST(NumberTextTest, CReaderMatchesFromChars) {
  // Holds limits and ties for both types: 3.4028235e38 still rounds to the largest float and
  // 3.4028236e38 is past it, while 16777217 and 9007199254740993 lie halfway between two floats
  // and two doubles.
  const char* table[] = {"0", "0.0", "1", "0.1", "1.5", "2.5e3", "123456789", "3.4028235e38", "3.4028236e38",
                         "1e39", "1e-38", "1.4e-45", "7e-46", "1e-50", "1.7976931348623157e308", "1e309",
                         "4.9e-324", "2e-324", "1e-400", "0e999", "0.000000e-999", "9007199254740993",
                         "0.30000000000000004", "1.00000005960464477539", "16777217", "00012.5000",
                         "1E+07", "1E-05", "12345678901234567890123456789", "0.1e1", "1e", "1,5", "1e+",
                         "--1"};
  for (const char* t : table) {
    ExpectSameAsFromChars<float>(t);
    ExpectSameAsFromChars<double>(t);
  }
  // Shortest and long texts of random bit patterns, and halfway cases between floats.
  std::mt19937_64 rng(26);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    // Between 1 and 20 significant digits are printed, so texts both too short to identify the
    // double and longer than needed are read.
    std::snprintf(buf, sizeof buf, "%.*g", static_cast<int>(1 + bits % 20), std::fabs(d));
    ExpectSameAsFromChars<double>(buf);
    // Many of these doubles lie outside the float range, so the same text also tests overflow and
    // underflow.
    ExpectSameAsFromChars<float>(buf);
    uint32_t fb = static_cast<uint32_t>(bits >> 32) & 0x7f7fffffu;
    float f;
    std::memcpy(&f, &fb, sizeof f);
    double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2;
    // The text falls on or right beside the middle of two floats. Reading it as a double first and
    // then narrowing could round twice and pick the wrong neighbour.
    std::snprintf(buf, sizeof buf, "%.17g", mid);
    ExpectSameAsFromChars<float>(buf);
  }
}

// Invariant-culture text of numbers: "." as the decimal point, no group
// separators, "-" for minus, "True"/"False". Every number the game writes to a
// save or shows on screen goes through here, so the text never depends on the
// process locale.
//
// Writers use the "general" form: the shortest of fixed or exponent notation
// after rounding to a number of significant digits (halves away from zero),
// trailing zeros dropped; exponent form when the decimal exponent is below -4
// or at least the digit count: 0.0001 but 1E-05, 1234567 but 1E+07.
//
// Readers are strict: they accept exactly
//   integers  [+-]?[0-9]+
//   reals     [+-]?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?
//   booleans  "True" | "False"
// with no surrounding blanks, and reject empty or overlong text, trailing
// junk, values out of range, NaN and infinities. They never depend on locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>

namespace motos {

// Longest text a reader accepts; anything longer is rejected outright.
inline constexpr std::size_t kMaxNumberTextLength = 64;

// Float with at most 7 significant digits: 1.2, 614.4, -3.25, 300, 1E+08.
std::string FloatToText(float value);
// Double with at most 15 significant digits.
std::string DoubleToText(double value);
// General form with `digits` significant digits (1..17). NaN gives "NaN",
// infinities "Infinity" / "-Infinity"; negative zero gives "0".
std::string GeneralNumberText(double value, int digits);

std::string IntToText(int64_t value);
std::string BoolToText(bool value);

std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);

// Rounded to a whole number, halves away from zero, no decimals: 45.6 -> "46",
// -10.000002 -> "-10". Never "-0". Non-finite or beyond 64 bits gives "0".
std::string WholeNumberText(double value);

// Percent text of an equipment factor: (factor - 1) x 100 rounded whole, then
// "%"; with_plus puts "+" in front: 1.25 -> "+25%"; 0.9 without plus -> "-10%".
std::string FactorPercentText(float factor, bool with_plus);

namespace detail {
// Where the C++ library cannot read floating-point text (the web build), the
// real readers use this; the desktop's tests hold it to std::from_chars.
std::errc ReadDecimalC(std::string_view text, float* out);
std::errc ReadDecimalC(std::string_view text, double* out);
}  // namespace detail

}  // namespace motos

/*
 * Turns numbers into text and text back into numbers, with the same result under every process
 * locale. Writing takes two steps: RoundedDigits produces rounded decimal digits and an exponent,
 * and GeneralNumberText lays them out in fixed or exponent form. Reading first checks the whole
 * text against a small grammar, then lets the standard converter compute the value and demands
 * that it consumed every character. A failed read is an empty optional, so callers can tell it
 * from a real zero.
 */
#include "core/number_text.h"

#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <type_traits>

// libc++ reads (and writes) floating-point text with std::from_chars and
// std::to_chars only from version 17.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
#define MOTOS_FLOAT_FROM_CHARS 0
#else
// With 1, std::to_chars and std::from_chars handle reals directly; with 0, writing goes through
// snprintf and reading through detail::ReadDecimalC.
#define MOTOS_FLOAT_FROM_CHARS 1
#endif

namespace motos {

namespace {

// Decimal digits of |value| rounded to `digits` significant digits, halves
// away from zero, with the decimal exponent of the first digit.
struct Digits {
  // Digit characters only, without point or sign; just the first `count` are meaningful.
  char d[32];
  int count;     // significant digits kept, trailing zeros removed
  int exponent;  // value = 0.d1d2... x 10^(exponent + 1)
};

// Needs a finite value and at least one digit, which GeneralNumberText ensures. The sign is
// dropped here and put back by the caller.
Digits RoundedDigits(double value, int digits) {
  // 31 significant digits are exact enough to tell a true halfway case: a
  // float or double that is not exactly on a tie differs from it well within
  // the first twenty digits.
  char buf[64];
#if MOTOS_FLOAT_FROM_CHARS
  // The same text as printf's "%.30e" (exact digits either way), several
  // times faster: every save writes some hundred numbers.
  const auto end = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 30);
  *end.ptr = '\0';
#else
  std::snprintf(buf, sizeof buf, "%.30e", std::fabs(value));
#endif
  Digits out{};
  char raw[32];
  int n = 0;
  const char* p = buf;
  // Copies digits and skips whatever separates them, so a decimal comma from snprintf does no
  // harm.
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && n < 31) raw[n++] = *p;
  }
  int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
  // One digit decides, because the text is practically exact: 2.5 at one digit becomes 3, and so
  // does the magnitude of -2.5.
  bool up = digits < n && raw[digits] >= '5';
  int keep = digits < n ? digits : n;
  if (up) {
    // The carry runs left through nines. 999.5 at three digits turns "999" into "000", finds no
    // digit left to raise, becomes "100" with the exponent going from 2 to 3, and is then trimmed
    // to "1".
    int i = keep - 1;
    while (i >= 0 && raw[i] == '9') raw[i--] = '0';
    if (i >= 0) {
      ++raw[i];
    } else {
      // 9.99..9 rounded up to 10.00..0
      std::memmove(raw + 1, raw, static_cast<std::size_t>(keep - 1));
      raw[0] = '1';
      ++exponent;
    }
  }
  while (keep > 1 && raw[keep - 1] == '0') --keep;
  std::memcpy(out.d, raw, static_cast<std::size_t>(keep));
  out.count = keep;
  out.exponent = exponent;
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]?[0-9]+
bool IsIntegerText(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (!IsDigit(t[i])) return false;
  return true;
}

// [+-]?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsRealText(std::string_view t) {
  std::size_t i = 0, n = t.size();
  // Consumes a run of digits and tells whether there was at least one, which is what refuses "5.",
  // ".5" and "1e".
  auto digits = [&] {
    std::size_t start = i;
    while (i < n && IsDigit(t[i])) ++i;
    return i > start;
  };
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  if (!digits()) return false;
  if (i < n && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// The grammar is checked first because std::from_chars would accept a valid prefix and stop at
// junk. It takes no leading plus either, so that is stripped. A value too big for Int, such as
// "2147483648" for 32 bits, gives nothing.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
  if (text.empty() || text.size() > kMaxNumberTextLength || !IsIntegerText(text)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  Int value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Looks at the digits before the exponent only: "0.00e5" is a true zero, "0.01e-400" is not, even
// though it converts to zero.
bool IsZeroMantissa(std::string_view t) {
  for (char c : t) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

}  // namespace

namespace detail {

// The C library's reader under the "C" locale, which never reads a decimal
// comma; overflow and underflow reported as std::from_chars reports them.
template <class Real>
std::errc ReadDecimalCImpl(std::string_view text, Real* out) {
  // Made on the first call and kept for the life of the process; passing it explicitly leaves the
  // global locale alone.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[kMaxNumberTextLength + 1];
  if (text.size() > kMaxNumberTextLength) return std::errc::invalid_argument;
  // A string_view need not end in a null character, but strtof_l and strtod_l need one, hence the
  // copy with one spare byte.
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  char* end = nullptr;
  Real v;
  if constexpr (std::is_same_v<Real, float>)
    v = strtof_l(buf, &end, c_locale);
  else
    v = strtod_l(buf, &end, c_locale);
  if (end != buf + text.size()) return std::errc::invalid_argument;
  // Infinity can only mean overflow here, and zero from a non-zero mantissa means underflow. `out`
  // stays untouched on every error.
  if (std::isinf(v) || (v == 0 && !IsZeroMantissa(text))) return std::errc::result_out_of_range;
  *out = v;
  return std::errc();
}

std::errc ReadDecimalC(std::string_view text, float* out) { return ReadDecimalCImpl(text, out); }
std::errc ReadDecimalC(std::string_view text, double* out) { return ReadDecimalCImpl(text, out); }

}  // namespace detail

namespace {

// The sign is taken off before conversion and applied at the end, so both converters see unsigned
// text.
template <class Real>
std::optional<Real> ParseReal(std::string_view text) {
  if (text.empty() || text.size() > kMaxNumberTextLength || !IsRealText(text)) return std::nullopt;
  bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  Real value{};
#if MOTOS_FLOAT_FROM_CHARS
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  if (ptr != text.data() + text.size()) return std::nullopt;
#else
  std::errc ec = detail::ReadDecimalC(text, &value);
#endif
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero, as the writer's smallest values come back;
    // overflow is refused.
    std::size_t e = text.find_first_of("eE");
    // The exponent's sign picks the case: "1e-400" becomes 0, "1e400" gives nothing. Reading
    // text[e + 1] stays in range because the grammar requires a digit after the exponent letter.
    bool tiny = e != std::string_view::npos && text[e + 1] == '-';
    if (!tiny && !IsZeroMantissa(text)) return std::nullopt;
    value = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::string GeneralNumberText(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  Digits r = RoundedDigits(value, digits);
  std::string out;
  out.reserve(32);
  if (value < 0) out.push_back('-');
  if (r.exponent < -4 || r.exponent >= digits) {
    out.push_back(r.d[0]);
    if (r.count > 1) {
      out.push_back('.');
      out.append(r.d + 1, static_cast<std::size_t>(r.count - 1));
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", r.exponent < 0 ? '-' : '+', std::abs(r.exponent));
    out += e;
  } else if (r.exponent >= 0) {
    // Trailing zeros dropped by the rounding are put back up to the point: 300 arrives as digit
    // "3" with exponent 2 and needs three whole places.
    int whole = r.exponent + 1;
    for (int i = 0; i < whole; ++i) out.push_back(i < r.count ? r.d[i] : '0');
    if (r.count > whole) {
      out.push_back('.');
      out.append(r.d + whole, static_cast<std::size_t>(r.count - whole));
    }
  } else {
    // 0.00123 arrives as "123" with exponent -3, so two zeros go between the point and the digits.
    out += "0.";
    out.append(static_cast<std::size_t>(-r.exponent - 1), '0');
    out.append(r.d, static_cast<std::size_t>(r.count));
  }
  return out;
}

// Widening 1.2f gives about 1.20000005; seven digits bring it back to "1.2".
std::string FloatToText(float value) { return GeneralNumberText(static_cast<double>(value), 7); }
std::string DoubleToText(double value) { return GeneralNumberText(value, 15); }
std::string IntToText(int64_t value) { return std::to_string(value); }
std::string BoolToText(bool value) { return value ? "True" : "False"; }

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseInteger<int64_t>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "True") return true;
  if (text == "False") return false;
  return std::nullopt;
}

// The bound lies just under the largest 64-bit integer, so llround cannot overflow. Going through
// an integer also turns -0.4 into "0".
std::string WholeNumberText(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return "0";
  long long r = std::llround(value);
  return std::to_string(r);
}

// Rounding hides float noise: 1.15f gives about 14.999998, shown as 15%.
std::string FactorPercentText(float factor, bool with_plus) {
  float percent = (factor - 1.0f) * 100.0f;
  std::string out = with_plus ? "+" : "";
  out += WholeNumberText(percent);
  out += '%';
  return out;
}

}  // namespace motos

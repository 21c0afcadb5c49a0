// Arbitrary bytes as an amount (any groups, damaged ones too), a payment and
// a price. The payment added in one pass must give the groups and status of
// the two-step way and of the by-name way; the price check and the removal
// must agree with a plain group-by-group comparison; the display text with
// one written from the normalised groups.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "core/letter_money.h"

using namespace motos;

namespace {

const LetterNames& Names() {
  static const LetterNames names = LetterNames::Standard();
  return names;
}

struct Reader {
  const uint8_t* p;
  size_t left;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int b = 0; b < bytes && left > 0; ++b, --left) v |= uint32_t{*p++} << (8 * b);
    return v;
  }
};

// A value: mostly the game's kind (up to three decimals), sometimes any float.
float Value(Reader& r) {
  const uint32_t kind = r.Take(1);
  const uint32_t bits = r.Take(4);
  if (kind % 4 == 0) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  return static_cast<float>((bits % 100000000u) / 1000.0);
}

// amount >= whole x 1000^i + thousandths x 1000^(i-1), both normalised,
// from the top group of either down.
bool Covers(const LetterMoney& m, int i, Thousandths s) {
  int32_t price[8] = {};
  const int low = i > 0 ? i - 1 : 0;
  if (i > 0) price[0] = s.thousandths;
  int64_t w = s.whole;
  for (int k = i - low; w != 0; ++k, w /= 1000) price[k] = static_cast<int32_t>(w % 1000);
  // A price reaching above the top group is more than any amount.
  for (int k = 0; k < 8; ++k)
    if (low + k >= static_cast<int>(Names().size()) && price[k] != 0) return false;
  for (int j = static_cast<int>(Names().size()) - 1; j >= low; --j) {
    const int32_t a = m.GroupAt(static_cast<std::size_t>(j));
    const int32_t p = j - low < 8 ? price[j - low] : 0;
    if (a != p) return a > p;
  }
  return true;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "letter money: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  const LetterNames& names = Names();
  const int n = static_cast<int>(names.size());

  // The amount: a run of groups from some index up.
  LetterMoney amount = LetterMoney::Zero(names);
  const int from = static_cast<int>(r.Take(2) % static_cast<uint32_t>(n));
  const int groups = static_cast<int>(r.Take(1) % 8);
  for (int k = 0; k < groups && from + k < n; ++k) {
    const uint32_t g = r.Take(2);
    // Mostly 0..999; a high bit makes a damaged group.
    const int32_t v = g & 0x8000u ? static_cast<int32_t>(g) - 40000 : static_cast<int32_t>(g % 1000);
    amount.SetGroupAt(static_cast<std::size_t>(from + k), v);
  }
  if (r.Take(1) % 2) NormalizeMoney(amount);

  // The payment, near the amount's groups or anywhere.
  MoneyIncrements inc;
  const int items = static_cast<int>(r.Take(1) % 20);
  for (int k = 0; k < items; ++k) {
    const uint32_t at = r.Take(2);
    const int i = at & 0x8000u ? static_cast<int>(at % static_cast<uint32_t>(n))
                               : std::min(n - 1, std::max(0, from + static_cast<int>(at % 9) - 4));
    inc.emplace_back(names.NameAt(static_cast<std::size_t>(i)), Value(r));
  }

  PreparedIncrements prepared;
  const MoneyStatus prep = PrepareIncrements(names, inc, prepared);
  LetterMoney one = amount, two = amount, named = amount;
  MoneyStatus got = prep == MoneyStatus::Ok ? AddPreparedNormalized(one, prepared) : prep;
  MoneyStatus want = prep == MoneyStatus::Ok ? MergeAddPrepared(two, prepared) : prep;
  if (want == MoneyStatus::Ok) want = NormalizeMoney(two);
  MoneyStatus by_name = MergeAddMoney(named, inc);
  if (by_name == MoneyStatus::Ok) by_name = NormalizeMoney(named);
  Check(got == want && got == by_name, "payment statuses differ");
  Check(one == two && one == named, "payment groups differ");
  Check(one.TopIndex() == two.TopIndex(), "top groups differ");
  if (got == MoneyStatus::Ok || got == MoneyStatus::CapacityExceeded) Check(one.IsNormalized(), "not normalised");

  // The display text against one built from the normalised groups.
  LetterMoney shown = one;
  NormalizeMoney(shown);
  const int top = shown.TopIndex();
  std::string text = "0";
  if (top == 0) text = std::to_string(shown.GroupAt(0));
  if (top > 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%03d ", shown.GroupAt(static_cast<std::size_t>(top)),
                  shown.GroupAt(static_cast<std::size_t>(top - 1)));
    text = buf + names.NameAt(static_cast<std::size_t>(top));
  }
  Check(FormatMoney(one) == text, "display text differs");

  // A price against the result.
  const int pi = static_cast<int>(r.Take(2) % static_cast<uint32_t>(n));
  const float price = Value(r);
  const std::string& letter = names.NameAt(static_cast<std::size_t>(pi));
  const auto split = SplitThousandths(price);
  const bool valid = split && price >= 0.0f && split->whole >= 0;
  const bool covers = valid && Covers(shown, pi, *split);
  Check(CheckPrice(one, letter, price) == covers, "price check differs");
  LetterMoney paid = one;
  const MoneyStatus st = RemoveMoney(paid, letter, price);
  Check(st == (!valid ? MoneyStatus::BadValue : covers ? MoneyStatus::Ok : MoneyStatus::NotEnoughMoney),
        "removal status differs");
  if (st == MoneyStatus::Ok) {
    // Paying the price back gives the amount before the removal.
    Check(paid.IsNormalized(), "removal left groups out of range");
    LetterMoney back = paid;
    const MoneyStatus add = MergeAddMoney(back, {{letter, price}});
    if (add == MoneyStatus::Ok && NormalizeMoney(back) == MoneyStatus::Ok) Check(back == shown, "removal lost money");
  }
  return 0;
}

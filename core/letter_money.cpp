#include "core/letter_money.h"

#include <atomic>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/number_text.h"
#include "platform/std_compat.h"

namespace motos {

// ---------------------------------------------------------------- names ----

LetterNames LetterNames::Standard() {
  LetterNames names;
  names.BuildStandard();
  return names;
}

void LetterNames::BuildStandard() {
  Clear();
  names_.reserve(kStandardSize);
  for (const char* n : {"", "K", "M", "B", "T", "Q"}) Append(n);
  char name[3] = {0, 0, 0};
  for (char x = 'A'; x <= 'Z'; ++x) {
    for (char y = 'A'; y <= 'Z'; ++y) {
      name[0] = x;
      name[1] = y;
      Append(name);
    }
  }
}

void LetterNames::Clear() {
  standard_ = true;
  names_.clear();
  packed_.clear();
  index_.clear();
  short_.clear();
  short_count_ = 0;
}

// Names of up to 7 bytes (all the game's) are packed into one integer with
// their length in the top byte, and found in an open-addressing table.
bool LetterNames::Pack(std::string_view name, uint64_t& key) {
  if (name.size() > 7) return false;
  key = uint64_t{name.size()} << 56;
  for (std::size_t i = 0; i < name.size(); ++i)
    key |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return true;
}

std::size_t LetterNames::Slot(uint64_t key) const {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (short_.size() - 1);
}

void LetterNames::InsertShort(uint64_t key, int index) {
  if ((short_count_ + 1) * 2 > short_.size()) {
    std::vector<ShortSlot> old = std::move(short_);
    short_.assign(std::max<std::size_t>(16, old.size() * 2), ShortSlot{});
    short_count_ = 0;
    for (const auto& slot : old)
      if (slot.key != kEmptyKey) InsertShort(slot.key, slot.index);
  }
  std::size_t i = Slot(key);
  while (short_[i].key != kEmptyKey) i = (i + 1) & (short_.size() - 1);
  short_[i] = ShortSlot{key, index};
  ++short_count_;
}

bool LetterNames::Append(std::string_view name) {
  if (IndexOf(name) >= 0) return false;
  int index = static_cast<int>(names_.size());
  uint64_t key;
  if (Pack(name, key)) {
    InsertShort(key, index);
    packed_.push_back(key);
  } else {
    index_.emplace(std::string(name), index);
    packed_.push_back(kEmptyKey);
  }
  names_.emplace_back(name);
  if (StandardIndex(name) != index) standard_ = false;
  return true;
}

const std::string& LetterNames::NoName() {
  static const std::string kNone;
  return kNone;
}

int LetterNames::IndexOfListed(std::string_view name) const {
  uint64_t key;
  if (Pack(name, key)) {
    if (short_.empty()) return -1;
    for (std::size_t i = Slot(key);; i = (i + 1) & (short_.size() - 1)) {
      if (short_[i].key == key) return short_[i].index;
      if (short_[i].key == kEmptyKey) return -1;
    }
  }
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

std::optional<std::size_t> LetterNames::Find(std::string_view name) const {
  int i = IndexOf(name);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

LetterNames& GameLetterNames() {
  static LetterNames names;
  return names;
}

const char* MoneyStatusText(MoneyStatus status) {
  switch (status) {
    case MoneyStatus::Ok: return "ok";
    case MoneyStatus::UnknownLetter: return "unknown group name";
    case MoneyStatus::BadValue: return "value not a finite non-negative number within 32 bits";
    case MoneyStatus::GroupOverflow: return "group would exceed 32 bits";
    case MoneyStatus::NotEnoughMoney: return "not enough money";
    case MoneyStatus::CapacityExceeded: return "amount beyond the highest group";
    case MoneyStatus::NegativeAmount: return "negative amount";
  }
  return "unknown status";
}

// -------------------------------------------------------------- amounts ----

// The rules below work on the groups directly and keep the bookkeeping
// (top bound, un-normalised range) that makes them cheap.
struct LetterMoneyAccess {
  static std::vector<int32_t>& Groups(LetterMoney& m) { return m.groups_; }
  static void EnsureSized(LetterMoney& m) { m.EnsureSized(); }
  static void Mark(LetterMoney& m, std::size_t i, int32_t v) { m.MarkWritten(i, v); }
  static void SetClean(LetterMoney& m) {
    m.dirty_lo_ = 1 << 30;
    m.dirty_hi_ = -1;
  }
  static int DirtyLo(const LetterMoney& m) { return m.dirty_lo_; }
  static int DirtyHi(const LetterMoney& m) { return m.dirty_hi_; }
  static void SetTop(LetterMoney& m, int top) { m.top_ = top; }
  static int Top(const LetterMoney& m) { return m.top_; }
  static void SetDirty(LetterMoney& m, int lo, int hi) {
    m.dirty_lo_ = lo;
    m.dirty_hi_ = hi;
  }
};

LetterMoney::Entry LetterMoney::const_iterator::operator*() const {
  return Entry{money_->names_->NameAt(index_), money_->GroupAt(index_)};
}

LetterMoney::LetterMoney() : names_(&GameLetterNames()) {}
LetterMoney::LetterMoney(const LetterNames& names) : names_(&names) {}

LetterMoney LetterMoney::Zero(const LetterNames& names) {
  LetterMoney m(names);
  m.Reset();
  return m;
}

std::size_t LetterMoney::size() const { return std::min(groups_.size(), names_->size()); }

void LetterMoney::Clear() {
  groups_.clear();
  top_ = -1;
  LetterMoneyAccess::SetClean(*this);
}

void LetterMoney::Reset() {
  groups_.assign(names_->size(), 0);
  top_ = -1;
  LetterMoneyAccess::SetClean(*this);
}

void LetterMoney::Resize() {
  std::size_t n = names_->size();
  groups_.resize(n, 0);
  int last = static_cast<int>(n) - 1;
  top_ = std::min(top_, last);
  dirty_hi_ = std::min(dirty_hi_, last);
}

void LetterMoney::MarkWritten(std::size_t index, int32_t value) {
  int i = static_cast<int>(index);
  if (value != 0 && i > top_) top_ = i;
  if (value < 0 || value > 999) {
    dirty_lo_ = std::min(dirty_lo_, i);
    dirty_hi_ = std::max(dirty_hi_, i);
  }
}

std::optional<int32_t> LetterMoney::Get(std::string_view name) const {
  int i = names_->IndexOf(name);
  if (i < 0 || static_cast<std::size_t>(i) >= groups_.size()) return std::nullopt;
  return groups_[static_cast<std::size_t>(i)];
}

bool LetterMoney::Set(std::string_view name, int32_t value) {
  int i = names_->IndexOf(name);
  if (i < 0) return false;
  return SetGroupAt(static_cast<std::size_t>(i), value);
}

int32_t LetterMoney::GroupAt(std::size_t index) const {
  return index < groups_.size() ? groups_[index] : 0;
}

bool LetterMoney::SetGroupAt(std::size_t index, int32_t value) {
  if (index >= names_->size()) return false;
  EnsureSized();
  groups_[index] = value;
  MarkWritten(index, value);
  return true;
}

bool LetterMoney::IsZero() const { return TopIndex() < 0; }

bool LetterMoney::CheckGroups() const {
  int hi = std::min(dirty_hi_, static_cast<int>(groups_.size()) - 1);
  for (int i = std::max(dirty_lo_, 0); i <= hi; ++i) {
    int32_t g = groups_[static_cast<std::size_t>(i)];
    if (g < 0 || g > 999) return false;
  }
  return true;
}

int LetterMoney::LowerTop() const {
  top_ = std::min(top_, static_cast<int>(groups_.size()) - 1);
  while (top_ >= 0 && groups_[static_cast<std::size_t>(top_)] == 0) --top_;
  return top_;
}

// ---------------------------------------------------------------- rules ----

namespace {

using i128 = __int128;

constexpr uint64_t kPow10[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};
constexpr i128 Pow10(int n) { return kPow10[n]; }

// m x 2^e >= 10^p, exactly.
constexpr bool AtLeastPow10(i128 m, int e, int p) {
  i128 lhs = m, rhs = 1;
  if (e >= 0) lhs <<= e; else rhs <<= -e;
  if (p >= 0) rhs *= Pow10(p); else lhs *= Pow10(-p);
  return lhs >= rhs;
}

// The price (w, t) at index i as groups: t at i - 1, w spread from i up.
struct PriceGroups {
  int low;       // lowest index that may be non-zero
  int top;       // highest non-zero index (>= low)
  int32_t g[5];  // groups low .. low + 4
  int32_t At(int j) const { return (j < low || j > low + 4) ? 0 : g[j - low]; }
};

PriceGroups MakePriceGroups(int i, Thousandths split) {
  PriceGroups p{};
  p.low = i > 0 ? i - 1 : 0;
  if (static_cast<uint32_t>(split.whole) < 1000) {  // most prices: one group and the thousandths
    if (i == 0) {
      p.g[0] = split.whole;
      p.top = 0;
    } else {
      p.g[0] = split.thousandths;
      p.g[1] = split.whole;
      p.top = split.whole != 0 ? i : i - 1;  // i - 1 is also low, the place of a zero price
    }
    return p;
  }
  int at = 0;
  if (i > 0) p.g[at++] = split.thousandths;
  // A money split's whole part is never negative (below 2^31: four groups at
  // most); most prices have one group.
  uint32_t whole = static_cast<uint32_t>(split.whole);
  do {
    p.g[at++] = static_cast<int32_t>(whole % 1000);
    whole /= 1000;
  } while (whole != 0 && at < 5);
  int top = at - 1;  // non-zero unless the whole part is 0
  while (top > 0 && p.g[top] == 0) --top;
  p.top = p.low + top;
  return p;
}

// amount >= price, for a normalised amount: its top group is not zero, so
// an amount whose top is above the price's is the larger.
bool CoversPrice(const LetterMoney& amount, const PriceGroups& price) {
  const int top = amount.TopIndex();
  if (top > price.top) return true;
  if (top < price.top) return price.At(price.top) == 0;  // a zero price
  for (int j = top; j >= price.low; --j) {
    int32_t a = amount.GroupAt(static_cast<std::size_t>(j));
    int32_t p = price.At(j);
    if (a != p) return a > p;
  }
  return true;
}

// SplitThousandths with the answer in an out-parameter: handing back an
// optional went through the stack (a byte store read back as a word, a
// stall on every split), and every payment splits a dozen values.
bool SplitCore(float value, Thousandths& out);

// The game pays the same few values over and over (a moto's lap income,
// its price), so splits are remembered: one word per entry, the float's bits
// above, whole << 10 | thousandths below. An all-zero entry is the split of
// 0.0f, so the zeroed table is already right. Atomic words: money jobs run on
// worker threads, and a torn entry must never be read.
class SplitMemo {
 public:
  static constexpr uint32_t kMaxWhole = (1u << 22) - 1;
  bool Find(uint32_t bits, Thousandths& out) const {
    const uint64_t e = slots_[Slot(bits)].load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(e >> 32) != bits) return false;
    out.whole = static_cast<int32_t>((e >> 10) & kMaxWhole);
    out.thousandths = static_cast<int>(e & 1023u);
    return true;
  }
  void Keep(uint32_t bits, const Thousandths& t) {
    if (t.whole < 0 || static_cast<uint32_t>(t.whole) > kMaxWhole) return;
    const uint64_t e = uint64_t{bits} << 32 | uint64_t{static_cast<uint32_t>(t.whole)} << 10 |
                       static_cast<uint32_t>(t.thousandths);
    slots_[Slot(bits)].store(e, std::memory_order_relaxed);
  }

 private:
  static constexpr int kSlotBits = 8;
  static std::size_t Slot(uint32_t bits) { return (bits * 2654435761u) >> (32 - kSlotBits); }
  std::atomic<uint64_t> slots_[std::size_t{1} << kSlotBits] = {};
};
SplitMemo g_split_memo;

// Split of a money value, refused when it cannot be money.
inline bool MoneySplit(float value, Thousandths& out) {
  if (!(value >= 0.0f)) return false;  // negatives and NaN
  const uint32_t bits = BitCast<uint32_t>(value);
  if (g_split_memo.Find(bits, out)) return true;
  // Through a local, so that `out` (the caller's) never has its address
  // taken and stays in registers on the remembered path.
  Thousandths fresh;
  if (!SplitCore(value, fresh) || fresh.whole < 0) return false;
  g_split_memo.Keep(bits, fresh);
  out = fresh;
  return true;
}

}  // namespace

namespace {

// a / 10^j rounded, halves up; constant divisors so each is a multiply.
[[gnu::always_inline]] inline uint64_t DivRoundPow10(uint64_t a, int j) {
  switch (j) {
    case 0: return a;
    case 1: return (a + 5) / 10;
    case 2: return (a + 50) / 100;
    case 3: return (a + 500) / 1000;
    case 4: return (a + 5000) / 10000;
    case 5: return (a + 50000) / 100000;
    case 6: return (a + 500000) / 1000000;
    case 7: return (a + 5000000) / 10000000;
    default: {
      uint64_t d = static_cast<uint64_t>(Pow10(j));
      return (a + d / 2) / d;
    }
  }
}

// Smallest float at or above 10^e, for e in [kMinE10, kMaxE10]: comparing a
// float with it answers a >= 10^e exactly. Found at compile time by a binary
// search over the bit patterns of positive normal floats.
constexpr int kMinE10 = -5, kMaxE10 = 10;
constexpr bool BitsAtLeastPow10(uint32_t bits, int e) {
  i128 m = (bits & 0x7fffffu) | 0x800000u;
  return AtLeastPow10(m, static_cast<int>((bits >> 23) & 0xffu) - 150, e);
}
struct DecadeFloats {
  float at_least[kMaxE10 - kMinE10 + 1] = {};
  constexpr DecadeFloats() {
    for (int e = kMinE10; e <= kMaxE10; ++e) {
      uint32_t lo = 0x00800000u, hi = 0x7f7fffffu;  // answer in (lo, hi]
      while (hi - lo > 1) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (BitsAtLeastPow10(mid, e)) hi = mid; else lo = mid;
      }
      at_least[e - kMinE10] = BitCast<float>(hi);
    }
  }
  bool AtLeast(float a, int e) const { return a >= at_least[e - kMinE10]; }
};
constexpr DecadeFloats kDecades;

}  // namespace

std::optional<Thousandths> SplitThousandths(float value) {
  Thousandths out;
  if (!SplitCore(value, out)) return std::nullopt;
  return out;
}

namespace {

bool SplitCore(float value, Thousandths& out) {
  if (!std::isfinite(value)) return false;
  bool negative = std::signbit(value);
  float a = std::fabs(value);
  // Below 1e-4 even the 7-digit rounding cannot reach half a thousandth.
  if (a < 1e-4f) {
    out = Thousandths{0, 0};
    return true;
  }
  if (a >= 4294967296.0f) return false;

  // a = m x 2^e exactly, a normal float here.
  uint32_t bits = BitCast<uint32_t>(a);
  uint64_t m = (bits & 0x7fffffu) | 0x800000u;
  int e = static_cast<int>((bits >> 23) & 0xffu) - 150;

  // Decimal exponent of the leading digit: an estimate from the binary
  // exponent (floor(b x log10 2)), then one exact step.
  int b = e + 23;
  int e10 = (b * 1233) >> 12;
  if (kDecades.AtLeast(a, e10 + 1)) ++e10;

  // q: the value in 7 significant digits, as an integer x 10^(e10 - 6).
  int k = 6 - e10;
  uint64_t q;
  if (k >= 0) {
    uint64_t num = m * static_cast<uint64_t>(Pow10(k));  // < 2^24 x 10^10
    q = e >= 0 ? num << e : (num + (uint64_t{1} << (-e - 1))) >> -e;
  } else {
    q = DivRoundPow10(m << e, -k);  // a >= 1e7, so e >= 0
  }

  // Total thousandths, rounded to three decimals.
  int s = e10 - 3;
  uint64_t total = s >= 0 ? q * static_cast<uint64_t>(Pow10(s)) : DivRoundPow10(q, -s);
  uint64_t whole = total / 1000;
  if (whole > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  out.whole = negative ? -static_cast<int32_t>(whole) : static_cast<int32_t>(whole);
  out.thousandths = static_cast<int>(total % 1000);
  return true;
}

}  // namespace

void AccumulateIncrement(MoneyIncrements& increments, std::string_view letter, float value) {
  for (auto& [name, v] : increments) {
    if (name == letter) {
      v += value;
      return;
    }
  }
  increments.emplace_back(std::string(letter), value);
}

std::optional<std::vector<GroupIncrement>> ResolveIncrements(const LetterNames& names,
                                                            const MoneyIncrements& increments) {
  std::vector<GroupIncrement> out;
  out.reserve(increments.size());
  for (const auto& [name, value] : increments) {
    int i = names.IndexOf(name);
    if (i < 0) return std::nullopt;
    out.push_back({i, value});
  }
  return out;
}

namespace {

template <class Range>
MoneyStatus MergeAddByName(LetterMoney& amount, const Range& increments) {
  constexpr std::size_t kInline = 16;
  GroupIncrement inline_buf[kInline];
  std::vector<GroupIncrement> heap;
  GroupIncrement* buf = inline_buf;
  if (increments.size() > kInline) {
    heap.resize(increments.size());
    buf = heap.data();
  }
  std::size_t n = 0;
  for (const auto& [name, value] : increments) {
    int i = amount.names().IndexOf(name);
    if (i < 0) return MoneyStatus::UnknownLetter;
    buf[n++] = {i, value};
  }
  return MergeAddMoneyAt(amount, std::span<const GroupIncrement>(buf, n));
}

}  // namespace

MoneyStatus MergeAddMoney(LetterMoney& amount, const MoneyIncrements& increments) {
  return MergeAddByName(amount, increments);
}

MoneyStatus MergeAddMoney(LetterMoney& amount,
                          const std::map<std::string, float, std::less<>>& increments) {
  return MergeAddByName(amount, increments);
}

MoneyStatus MergeAddMoney(LetterMoney& amount, std::initializer_list<MoneyIncrement> increments) {
  return MergeAddByName(amount, increments);
}

namespace {

// The addition itself, on increments already checked and split.
MoneyStatus ApplySplit(LetterMoney& amount, const PreparedIncrements::Item* items, std::size_t count) {
  if (count == 0) return MoneyStatus::Ok;
  LetterMoneyAccess::EnsureSized(amount);
  int32_t* g = LetterMoneyAccess::Groups(amount).data();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

  int top = LetterMoneyAccess::Top(amount);
  int lo = LetterMoneyAccess::DirtyLo(amount);
  int hi = LetterMoneyAccess::DirtyHi(amount);

  // The common case, a payment into a normalised amount: every group is in
  // 0..999 and the increments are small, so no group can pass the 32-bit
  // bound and no check is needed per group. The groups touched are marked
  // for the normalisation (a wider mark only walks a group or two more).
  constexpr std::size_t kFastCount = 256;
  if (hi < lo && count <= kFastCount) {
    uint32_t wide = 0;
    for (std::size_t k = 0; k < count; ++k) wide |= static_cast<uint32_t>(items[k].whole);
    if (wide < (1u << 22)) {
      int touched_lo = 1 << 30, touched_hi = -1;
      for (std::size_t k = 0; k < count; ++k) {
        const int i = items[k].index;
        g[i] += items[k].whole;
        if (items[k].whole != 0) top = std::max(top, i);
        touched_lo = std::min(touched_lo, i);
        touched_hi = std::max(touched_hi, i);
        if (i > 0) {
          g[i - 1] += items[k].thousandths;
          if (items[k].thousandths != 0) top = std::max(top, i - 1);
          touched_lo = std::min(touched_lo, i - 1);
        }
      }
      LetterMoneyAccess::SetTop(amount, top);
      LetterMoneyAccess::SetDirty(amount, touched_lo, touched_hi);
      return MoneyStatus::Ok;
    }
  }

  for (std::size_t k = 0; k < count; ++k) {
    const int i = items[k].index;
    const int64_t whole = g[i] + int64_t{items[k].whole};
    const int64_t below = i > 0 ? g[i - 1] + int64_t{items[k].thousandths} : 0;
    if (whole > kMax || below > kMax) {
      // Undo the increments already added: all or nothing.
      while (k-- > 0) {
        int j = items[k].index;
        g[j] -= items[k].whole;
        if (j > 0) g[j - 1] -= items[k].thousandths;
      }
      return MoneyStatus::GroupOverflow;
    }
    g[i] = static_cast<int32_t>(whole);
    if (whole > 999) {
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
    if (items[k].whole != 0) top = std::max(top, i);
    if (i > 0) {
      g[i - 1] = static_cast<int32_t>(below);
      if (below > 999) {
        lo = std::min(lo, i - 1);
        hi = std::max(hi, i - 1);
      }
      if (items[k].thousandths != 0) top = std::max(top, i - 1);
    }
  }
  LetterMoneyAccess::SetTop(amount, top);
  LetterMoneyAccess::SetDirty(amount, lo, hi);
  return MoneyStatus::Ok;
}

}  // namespace

namespace {

// A lap's incomes land in two or three neighbouring groups: they are summed
// once, per group, and each amount then gains the sums with the carry. The
// sums are kept around the first increment's group (slot 0 is the group
// below `base`); one outside that reach, or a large whole, and the amounts
// add item by item instead. Small wholes, at most 256 of them: no sum can
// pass 2^31 - 1000. 16 words, zeroed by a few stores; any window of
// kSumGroups from a slot within reach lies inside.
constexpr int kReach = 8;
static_assert(kReach + PreparedIncrements::kSumGroups <= PreparedIncrements::kSumSlots);

struct Gathered {
  MoneyStatus status = MoneyStatus::Ok;
  bool summed = true;
  int lo = std::numeric_limits<int>::max();
  int hi = -1;
};

// The pass of PrepareIncrements, on its own so that the items, the sums and
// the increments are known not to overlap (nothing is read again after each
// store). An unknown name wins over a bad value met before it.
Gathered GatherIncrements(const LetterNames& names, const MoneyIncrement* __restrict in, std::size_t n,
                          PreparedIncrements::Item* __restrict items, uint32_t* __restrict sums, int base) {
  Gathered r;
  const bool standard = names.IsStandard();
  const std::size_t listed = names.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& name = in[k].first;
    int i;
    if (standard) {
      i = LetterNames::StandardIndex(name);
      if (static_cast<std::size_t>(static_cast<unsigned>(i)) >= listed) i = -1;
    } else {
      i = names.IndexOf(name);
    }
    if (i < 0) {
      r.status = MoneyStatus::UnknownLetter;
      return r;
    }
    Thousandths t;
    if (!MoneySplit(in[k].second, t)) {
      r.status = MoneyStatus::BadValue;
      t = Thousandths{};
    }
    items[k] = {i, t.whole, t.thousandths};
    r.lo = std::min(r.lo, i);
    r.hi = std::max(r.hi, i);
    const unsigned slot = static_cast<unsigned>(i - base);
    if (slot < kReach && static_cast<uint32_t>(t.whole) < (1u << 22)) {
      sums[slot + 1] += static_cast<uint32_t>(t.whole);
      sums[slot] += i > 0 ? static_cast<uint32_t>(t.thousandths) : 0u;
    } else {
      r.summed = false;
    }
  }
  return r;
}

}  // namespace

MoneyStatus PrepareIncrements(const LetterNames& names, const MoneyIncrements& increments,
                              PreparedIncrements& out) {
  const std::size_t n = increments.size();
  PreparedIncrements::Item* items = out.Resize(n);
  const int base = n > 0 ? std::max(names.IndexOf(increments[0].first) - 3, 0) : 0;
  const Gathered g = GatherIncrements(names, increments.data(), n, items, out.ZeroedSums(), base);
  if (g.status != MoneyStatus::Ok) {
    out.Clear();
    return g.status;
  }
  // The groups from the one below the lowest increment to the highest.
  const int low = g.lo > 0 ? g.lo - 1 : 0;
  const int count = g.summed && n > 0 && n <= 256 && g.hi - low < PreparedIncrements::kSumGroups ? g.hi - low + 1 : 0;
  out.SetSummary(g.hi, low, count, count > 0 ? low - base + 1 : 0);
  return MoneyStatus::Ok;
}

MoneyStatus MergeAddPrepared(LetterMoney& amount, const PreparedIncrements& increments) {
  const std::size_t names = amount.names().size();
  if (increments.max_index() >= 0) {
    if (static_cast<std::size_t>(increments.max_index()) >= names) return MoneyStatus::UnknownLetter;
  } else {
    for (std::size_t k = 0; k < increments.size(); ++k)
      if (increments.data()[k].index < 0 || static_cast<std::size_t>(increments.data()[k].index) >= names)
        return MoneyStatus::UnknownLetter;
  }
  return ApplySplit(amount, increments.data(), increments.size());
}

MoneyStatus AddPreparedNormalized(LetterMoney& amount, const PreparedIncrements& increments) {
  const int count = increments.sums_count();
  const int n = static_cast<int>(amount.names().size());
  // The general way: a damaged amount (groups out of range), increments
  // spread wide or large, or a name list they were not prepared with.
  if (count == 0 || LetterMoneyAccess::DirtyLo(amount) <= LetterMoneyAccess::DirtyHi(amount) ||
      increments.max_index() >= n) {
    const MoneyStatus st = MergeAddPrepared(amount, increments);
    return st != MoneyStatus::Ok ? st : NormalizeMoney(amount);
  }
  // Every group is in 0..999 and the sums are below 2^31 - 1000, so each
  // step fits in 32 bits; the result is the one normalised form of the sum.
  LetterMoneyAccess::EnsureSized(amount);
  int32_t* g = LetterMoneyAccess::Groups(amount).data();
  const uint32_t* sums = increments.sums();
  const int low = increments.sums_low();
  uint32_t carry = 0;
  int32_t* at = g + low;
  for (int k = 0; k < count; ++k) {
    const uint32_t x = static_cast<uint32_t>(at[k]) + sums[k] + carry;
    carry = x / 1000;
    at[k] = static_cast<int32_t>(x - carry * 1000);
  }
  int j = low + count;
  for (; carry != 0 && j < n; ++j) {
    const uint32_t x = static_cast<uint32_t>(g[j]) + carry;
    carry = x / 1000;
    g[j] = static_cast<int32_t>(x - carry * 1000);
  }
  if (carry != 0) {
    std::fill(g, g + n, 999);
    LetterMoneyAccess::SetTop(amount, n - 1);
    return MoneyStatus::CapacityExceeded;
  }
  // Only groups below j changed: j - 1 bounds the top from above.
  LetterMoneyAccess::SetTop(amount, std::max(LetterMoneyAccess::Top(amount), j - 1));
  return MoneyStatus::Ok;
}

MoneyStatus MergeAddMoneyAt(LetterMoney& amount, std::span<const GroupIncrement> increments) {
  const std::size_t names = amount.names().size();
  const std::size_t count = increments.size();
  constexpr std::size_t kInline = 16;
  PreparedIncrements::Item inline_buf[kInline];
  std::vector<PreparedIncrements::Item> heap;
  PreparedIncrements::Item* split = inline_buf;
  if (count > kInline) {
    heap.resize(count);
    split = heap.data();
  }
  for (std::size_t k = 0; k < count; ++k) {
    const auto& inc = increments[k];
    if (inc.index < 0 || static_cast<std::size_t>(inc.index) >= names) return MoneyStatus::UnknownLetter;
    Thousandths t;
    if (!MoneySplit(inc.value, t)) return MoneyStatus::BadValue;
    split[k] = {inc.index, t.whole, t.thousandths};
  }
  return ApplySplit(amount, split, count);
}

MoneyStatus NormalizeMoney(LetterMoney& amount) {
  auto& g = LetterMoneyAccess::Groups(amount);
  int lo = LetterMoneyAccess::DirtyLo(amount);
  int hi = LetterMoneyAccess::DirtyHi(amount);
  if (g.empty() || hi < lo) return MoneyStatus::Ok;
  LetterMoneyAccess::EnsureSized(amount);
  const int n = static_cast<int>(g.size());
  hi = std::min(hi, n - 1);
  LetterMoneyAccess::SetClean(amount);

  int64_t carry = 0;
  int top_written = -1;
  for (int j = lo; j < n; ++j) {
    if (j > hi && carry == 0) break;
    int64_t x = carry + g[static_cast<std::size_t>(j)];
    int64_t q = x / 1000;
    int64_t r = x % 1000;
    if (r < 0) {
      r += 1000;
      --q;
    }
    g[static_cast<std::size_t>(j)] = static_cast<int32_t>(r);
    if (r != 0) top_written = j;
    carry = q;
  }
  if (top_written >= 0 && top_written > amount.TopIndex()) LetterMoneyAccess::SetTop(amount, top_written);
  if (carry > 0) {
    std::fill(g.begin(), g.end(), 999);
    LetterMoneyAccess::SetTop(amount, n - 1);
    return MoneyStatus::CapacityExceeded;
  }
  if (carry < 0) {
    std::fill(g.begin(), g.end(), 0);
    LetterMoneyAccess::SetTop(amount, -1);
    return MoneyStatus::NegativeAmount;
  }
  return MoneyStatus::Ok;
}

MoneyStatus RemoveMoney(LetterMoney& amount, std::string_view letter, float price) {
  int i = amount.names().IndexOf(letter);
  if (i < 0) return MoneyStatus::UnknownLetter;
  return RemoveMoneyAt(amount, i, price);
}

MoneyStatus RemoveMoneyAt(LetterMoney& amount, int32_t index, float price) {
  if (index < 0 || static_cast<std::size_t>(index) >= amount.names().size()) return MoneyStatus::UnknownLetter;
  Thousandths split;
  if (!MoneySplit(price, split)) return MoneyStatus::BadValue;
  LetterMoneyAccess::EnsureSized(amount);
  if (!amount.IsNormalized()) NormalizeMoney(amount);
  PriceGroups p = MakePriceGroups(index, split);
  if (!CoversPrice(amount, p)) return MoneyStatus::NotEnoughMoney;

  // Amount >= price, so the borrow ends within the amount's groups.
  auto& g = LetterMoneyAccess::Groups(amount);
  const int n = static_cast<int>(g.size());
  int borrow = 0;
  for (int j = p.low; j < n; ++j) {
    if (j > p.top && borrow == 0) break;
    int32_t x = g[static_cast<std::size_t>(j)] - p.At(j) - borrow;
    borrow = x < 0;
    g[static_cast<std::size_t>(j)] = borrow ? x + 1000 : x;
  }
  return MoneyStatus::Ok;
}

bool CheckPrice(const LetterMoney& amount, std::string_view letter, float price) {
  int i = amount.names().IndexOf(letter);
  return i >= 0 && CheckPriceAt(amount, i, price);
}

bool CheckPriceAt(const LetterMoney& amount, int32_t index, float price) {
  if (index < 0 || static_cast<std::size_t>(index) >= amount.names().size()) return false;
  Thousandths split;
  if (!MoneySplit(price, split)) return false;
  PriceGroups p = MakePriceGroups(index, split);
  if (p.top >= static_cast<int>(amount.names().size())) return false;
  if (!amount.IsNormalized()) {
    LetterMoney copy = amount;
    NormalizeMoney(copy);
    return CoversPrice(copy, p);
  }
  return CoversPrice(amount, p);
}

namespace {

// "000" .. "999" as the bytes of a word, the first digit lowest.
struct GroupDigits {
  uint32_t w[1000] = {};
  constexpr GroupDigits() {
    for (uint32_t v = 0; v < 1000; ++v)
      w[v] = ('0' + v / 100) | ('0' + v / 10 % 10) << 8 | ('0' + v % 10) << 16;
  }
};
constexpr GroupDigits kGroupDigits;

// Digits of a group without leading zeros, as a word's bytes; their count.
uint32_t LeadDigits(int v, int& count) {
  count = v >= 100 ? 3 : v >= 10 ? 2 : 1;
  return kGroupDigits.w[v] >> (8 * (3 - count));
}

// Bytes of a word, the lowest first, whatever the machine's byte order.
template <class Word>
void PutBytes(char* out, Word bytes, int count) {
  for (int b = 0; b < count; ++b) out[b] = static_cast<char>(bytes >> (8 * b));
}

// The display text for a name of up to 7 bytes and a separator of one: at
// most 15 bytes, composed in registers and written by whole words, so that
// nothing is read back from a buffer written byte by byte (a stalled load)
// and nothing is copied at a length known only at run time (a call).
std::string ShortText(int high, int low, char separator, uint64_t packed) {
  using u128 = unsigned __int128;
  int lead;
  u128 t = LeadDigits(high, lead);
  t |= u128{static_cast<unsigned char>(separator)} << (8 * lead);
  t |= u128{kGroupDigits.w[low]} << (8 * (lead + 1));
  t |= u128{' '} << (8 * (lead + 4));
  t |= u128{packed & 0x00ffffffffffffffull} << (8 * (lead + 5));
  const std::size_t length = static_cast<std::size_t>(lead + 5) + (packed >> 56);
#if defined(__GLIBCXX__)
  // 15 bytes are this library's in-place capacity: no allocation.
  std::string text(15, '\0');
  char* p = text.data();
#else
  char p[16];
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t first = static_cast<uint64_t>(t), rest = static_cast<uint64_t>(t >> 56);
    std::memcpy(p, &first, 8);
    std::memcpy(p + 7, &rest, 8);
  } else {
    PutBytes(p, t, 15);
  }
#if defined(__GLIBCXX__)
  text.resize(length);
  return text;
#else
  return std::string(p, length);
#endif
}

}  // namespace

std::string FormatMoney(const LetterMoney& amount, std::string_view decimal_separator) {
  if (!amount.IsNormalized()) {
    LetterMoney copy = amount;
    NormalizeMoney(copy);
    return FormatMoney(copy, decimal_separator);
  }
  const int top = amount.TopIndex();
  if (top < 0) return "0";
  // The money counter asks for this after every payment. The groups are
  // 0..999 here.
  const int high = amount.GroupAt(static_cast<std::size_t>(top));
  int lead;
  const uint32_t digits = LeadDigits(high, lead);
  char buf[4];
  PutBytes(buf, digits, lead);
  if (top == 0) return std::string(buf, static_cast<std::size_t>(lead));
  const int low = amount.GroupAt(static_cast<std::size_t>(top - 1));
  uint64_t packed;
  if (decimal_separator.size() == 1 && amount.names().ShortNameAt(static_cast<std::size_t>(top), packed))
    return ShortText(high, low, decimal_separator[0], packed);
  // Any name and separator.
  std::string text(buf, static_cast<std::size_t>(lead));
  text += decimal_separator;
  char three[3];
  PutBytes(three, kGroupDigits.w[low], 3);
  text.append(three, 3);
  text += ' ';
  text += amount.names().NameAt(static_cast<std::size_t>(top));
  return text;
}

std::optional<PriceDisplay> PriceForDisplay(float price, std::string_view letter, float discount,
                                            const LetterNames& names) {
  int i = names.IndexOf(letter);
  if (i < 0 || !std::isfinite(price) || !std::isfinite(discount) || price < 0 || discount < 0)
    return std::nullopt;
  float s = price * discount;
  if (s < 1.0f && i > 0) {
    s *= 1000.0f;
    --i;
  }
  auto split = SplitThousandths(s);
  if (!split) return std::nullopt;
  if (i == 0) {
    s = static_cast<float>(split->whole);
  } else {
    s = static_cast<float>(split->whole + split->thousandths / 1000.0);
  }
  PriceDisplay out;
  out.value = s;
  out.letter = names.NameAt(static_cast<std::size_t>(i));
  out.text = FloatToText(s) + " " + out.letter;
  return out;
}

std::optional<LetterValue> RaisedPrice(float price, std::string_view letter, float discount,
                                       const LetterNames& names) {
  int i = names.IndexOf(letter);
  if (i < 0 || !std::isfinite(price) || !std::isfinite(discount) || price < 0 || discount < 0)
    return std::nullopt;
  float s = price * discount;
  if (s < 1.0f) s *= 1000.0f;
  float factor = s <= 100.0f ? 1.5f : s <= 250.0f ? 1.25f : s <= 500.0f ? 1.12f : s <= 750.0f ? 1.05f : 1.03f;
  float q = price * factor;
  if (!std::isfinite(q)) return std::nullopt;
  if (q >= 1000.0f) {
    if (static_cast<std::size_t>(i) + 1 >= names.size()) return std::nullopt;
    ++i;
    q /= 1000.0f;
  }
  if (i == 0) q = std::trunc(q);
  return LetterValue{q, names.NameAt(static_cast<std::size_t>(i))};
}

}  // namespace motos

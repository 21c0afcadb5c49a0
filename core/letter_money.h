// Letter money: amounts far beyond any machine number, held as three-digit
// groups named by letters ("", "K", "M", "B", "T", "Q", "AA" .. "ZZ").
//
// Representation. LetterNames is the ordered list of group names; an amount
// (LetterMoney) is a vector of int32 groups indexed by position in that list,
// plus a pointer to the list it is written in. Reads and writes by name cost
// one hash lookup; everything else works on indices, so the hot paths (paying
// lap income, normalising, checking a price, formatting) never touch strings.
// An amount may have no groups at all (the game empties them at restart);
// reading a missing group gives 0, writing one grows the amount to the size of
// its name list.
//
// Failures (the rules of the game never produce these; damaged data might):
// - A group name not in the list: the operation returns UnknownLetter and the
//   amount is left unchanged; CheckPrice answers false.
// - A value that is NaN, infinite, negative, or whose whole part does not fit
//   in 32 bits: BadValue, amount unchanged; CheckPrice answers false.
// - An addition that would push a group beyond int32: GroupOverflow, and the
//   whole batch of increments is undone.
// - A removal larger than the amount: NotEnoughMoney, the amount keeps its
//   value (its groups may have been normalised first, which changes no value).
//   A removal never leaves a negative group.
// - A carry out of the highest group: NormalizeMoney clamps the amount to its
//   largest value (every group 999) and returns CapacityExceeded, rather than
//   silently dropping the carry. A negative amount (only a damaged save can
//   make one) is clamped to zero with NegativeAmount. After NormalizeMoney
//   every group is in 0..999, whatever it returns.
//
// Not thread-safe: an amount is touched by one thread at a time (the money job
// runs while its caller waits).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace motos {

// ---------------------------------------------------------------- names ----

class LetterNames {
 public:
  // Number of names of the standard list: 6 + 26 x 26.
  static constexpr std::size_t kStandardSize = 682;

  LetterNames() = default;
  static LetterNames Standard();

  // Replaces the content with "", "K", "M", "B", "T", "Q", "AA" .. "ZZ".
  void BuildStandard();
  void Clear();
  // Appends a name at the top (a save rebuilds the list in saved order).
  // Refuses, returning false, a name already in the list.
  bool Append(std::string_view name);

  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  // Name at an index; "" for an index out of range (never throws).
  const std::string& NameAt(std::size_t index) const {
    return index < names_.size() ? names_[index] : NoName();
  }
  // The name at an index, at most 7 bytes, for the display text: its bytes
  // from the lowest, and its length in the top byte; false for a longer name
  // or an index out of range.
  bool ShortNameAt(std::size_t index, uint64_t& packed) const {
    if (index >= packed_.size()) return false;
    packed = packed_[index];
    return packed != kEmptyKey;
  }
  // Every name so far is the standard one at its place.
  bool IsStandard() const { return standard_; }
  // The place a name has in the standard list, -1 for a name not of its form.
  static int StandardIndex(std::string_view name) {
    // "K".."Q" by their letter; -1 for other single letters.
    static constexpr int8_t kSingle[26] = {-1, 3, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 2,
                                           -1, -1, -1, 5,  -1, -1, 4, -1, -1, -1, -1, -1, -1};
    switch (name.size()) {
      case 0:
        return 0;
      case 1: {
        const unsigned x = static_cast<unsigned char>(name[0]) - unsigned{'A'};
        return x < 26 ? kSingle[x] : -1;
      }
      case 2: {
        const unsigned x = static_cast<unsigned char>(name[0]) - unsigned{'A'};
        const unsigned y = static_cast<unsigned char>(name[1]) - unsigned{'A'};
        return x < 26 && y < 26 ? static_cast<int>(6 + x * 26 + y) : -1;
      }
      default:
        return -1;
    }
  }
  // Position of a name, -1 when unknown. Inline for the standard list: every
  // payment looks up a dozen names.
  int IndexOf(std::string_view name) const {
    if (standard_) {
      // Every name present has its standard place; one of another form is absent.
      const int i = StandardIndex(name);
      return static_cast<unsigned>(i) < names_.size() ? i : -1;
    }
    return IndexOfListed(name);
  }
  std::optional<std::size_t> Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return IndexOf(name) >= 0; }
  const std::vector<std::string>& names() const { return names_; }

  bool operator==(const LetterNames& other) const { return names_ == other.names_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  struct ShortSlot {
    uint64_t key = ~uint64_t{0};
    int index = -1;
  };
  static constexpr uint64_t kEmptyKey = ~uint64_t{0};
  static bool Pack(std::string_view name, uint64_t& key);
  std::size_t Slot(uint64_t key) const;
  void InsertShort(uint64_t key, int index);

  std::vector<std::string> names_;
  std::vector<uint64_t> packed_;  // Pack() of each name, kEmptyKey when longer
  std::vector<ShortSlot> short_;  // names of up to 7 bytes
  std::size_t short_count_ = 0;
  // Every name so far is the standard one at its place ("", "K", ..., "ZZ"):
  // a name's index is then read off its letters.
  bool standard_ = true;
  int IndexOfListed(std::string_view name) const;
  static const std::string& NoName();
  std::unordered_map<std::string, int, Hash, std::equal_to<>> index_;  // longer names
};

// The process-wide list of the game (`final_letters`). Empty until start-up
// fills it.
LetterNames& GameLetterNames();

// --------------------------------------------------------------- values ----

// A price, revenue or reward: value x 1000^index(letter). 1.2 "K" is 1,200.
struct LetterValue {
  float value = 0.0f;
  std::string letter;
  bool operator==(const LetterValue&) const = default;
};

enum class MoneyStatus {
  Ok,
  UnknownLetter,     // group name not in the amount's name list
  BadValue,          // NaN, infinite, negative, or whole part beyond 32 bits
  GroupOverflow,     // a group would leave int32; the batch was undone
  NotEnoughMoney,    // removal larger than the amount; value unchanged
  CapacityExceeded,  // carry out of the top group; clamped to the maximum
  NegativeAmount,    // the groups summed to a negative value; clamped to 0
};
const char* MoneyStatusText(MoneyStatus status);

// -------------------------------------------------------------- amounts ----

class LetterMoney {
 public:
  struct Entry {
    std::string_view name;
    int32_t value;
  };
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;
    const_iterator() = default;
    const_iterator(const LetterMoney* money, std::size_t index) : money_(money), index_(index) {}
    Entry operator*() const;
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { auto old = *this; ++index_; return old; }
    bool operator==(const const_iterator& o) const { return index_ == o.index_; }
   private:
    const LetterMoney* money_ = nullptr;
    std::size_t index_ = 0;
  };

  // An empty amount (no groups) written in the game's list.
  LetterMoney();
  // An empty amount written in `names`; the list must outlive the amount.
  explicit LetterMoney(const LetterNames& names);
  // Every name of the list present with value 0.
  static LetterMoney Zero(const LetterNames& names);

  const LetterNames& names() const { return *names_; }

  // Number of (name, value) entries: the groups that have a name.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Drops every group (the amount then has no entries).
  void Clear();
  // Every name of the list present, every group 0.
  void Reset();

  // Map access by name. Get: nullopt when the name is unknown or the amount
  // has no such group. Set: false (and nothing written) when unknown.
  std::optional<int32_t> Get(std::string_view name) const;
  bool Set(std::string_view name, int32_t value);

  // Index access. GroupAt gives 0 beyond the stored groups. SetGroupAt grows
  // the amount to its list's size; false when index >= names().size().
  int32_t GroupAt(std::size_t index) const;
  bool SetGroupAt(std::size_t index, int32_t value);
  std::span<const int32_t> groups() const { return groups_; }

  bool IsZero() const;
  // Every group within 0..999.
  bool IsNormalized() const { return dirty_hi_ < dirty_lo_ || CheckGroups(); }
  // Highest non-zero group, -1 when the amount is zero.
  int TopIndex() const {
    if (top_ >= 0 && static_cast<std::size_t>(top_) < groups_.size() && groups_[static_cast<std::size_t>(top_)] != 0)
      return top_;
    return LowerTop();
  }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  // Same groups, value by value (an empty amount equals only an empty one).
  bool operator==(const LetterMoney& other) const { return groups_ == other.groups_; }

 private:
  friend struct LetterMoneyAccess;
  void EnsureSized() {
    if (groups_.size() != names_->size()) Resize();
  }
  void Resize();
  bool CheckGroups() const;
  int LowerTop() const;
  void MarkWritten(std::size_t index, int32_t value);

  const LetterNames* names_;
  std::vector<int32_t> groups_;
  // Every group above top_ is zero (an upper bound, tightened lazily).
  mutable int top_ = -1;
  // Every group outside [dirty_lo_, dirty_hi_] lies in 0..999.
  int dirty_lo_ = 1 << 30;
  int dirty_hi_ = -1;
};

// ---------------------------------------------------------------- rules ----

struct Thousandths {
  int32_t whole = 0;
  int thousandths = 0;  // 0..999
  bool operator==(const Thousandths&) const = default;
};

// Value rounded to 7 significant digits, then to three decimals (halves away
// from zero), split at the point: 1.2 -> (1, 200), 0.9996 -> (1, 0). For a
// negative value the whole part carries the sign: -3.25 -> (-3, 250), so
// -0.5 gives (0, 500); the money rules refuse negative values for that reason.
// nullopt for NaN, infinities and whole parts beyond int32.
std::optional<Thousandths> SplitThousandths(float value);

// Ordered increments by group name, as the board collects them.
using MoneyIncrement = std::pair<std::string, float>;
using MoneyIncrements = std::vector<MoneyIncrement>;
// Adds value to the entry of `letter`, or appends the entry when absent.
void AccumulateIncrement(MoneyIncrements& increments, std::string_view letter, float value);

// An increment with its group already resolved to an index (per-lap path).
struct GroupIncrement {
  int32_t index = 0;
  float value = 0.0f;
};
// Resolves names once; nullopt when one is unknown.
std::optional<std::vector<GroupIncrement>> ResolveIncrements(const LetterNames& names,
                                                            const MoneyIncrements& increments);

// Increments with their groups found and their values split once, to be
// added to several amounts written in the same name list (a payment goes
// into the balance and into the total). Holds up to 16 without allocating.
class PreparedIncrements {
 public:
  struct Item {
    int32_t index;
    int32_t whole;
    int32_t thousandths;
  };
  std::size_t size() const { return size_; }
  const Item* data() const { return heap_.empty() ? inline_ : heap_.data(); }
  void Clear() {
    size_ = 0;
    heap_.clear();
    Forget();
  }
  // Room for n items, uninitialised; size() becomes n.
  Item* Resize(std::size_t n) {
    size_ = n;
    Forget();
    if (n <= kInline) {
      heap_.clear();
      return inline_;
    }
    heap_.resize(n);
    return heap_.data();
  }

  // What PrepareIncrements also works out once for every amount: the
  // highest index, and when the increments fall within a few neighbouring
  // groups and are small, their sums per group from `sums_low()` up.
  static constexpr int kSumGroups = 8;
  int max_index() const { return max_index_; }
  int sums_low() const { return sums_low_; }
  int sums_count() const { return sums_count_; }
  const uint32_t* sums() const { return sums_ + sums_at_; }
  // For PrepareIncrements: the sums are gathered in place (a copy read
  // back right after the adds would stall on them), in kSumSlots words.
  static constexpr int kSumSlots = 16;
  uint32_t* ZeroedSums() {
    std::fill(sums_, sums_ + kSumSlots, 0u);
    return sums_;
  }
  // sums_count groups from sums_low; their sums from slot `at` of the buffer.
  void SetSummary(int max_index, int sums_low, int sums_count, int at) {
    max_index_ = max_index;
    sums_low_ = sums_low;
    sums_count_ = sums_count;
    sums_at_ = at;
  }

 private:
  void Forget() {
    max_index_ = -1;  // unknown: every index is checked
    sums_count_ = 0;
  }
  static constexpr std::size_t kInline = 16;
  Item inline_[kInline];
  std::vector<Item> heap_;
  std::size_t size_ = 0;
  int max_index_ = -1;
  int sums_low_ = 0;
  int sums_count_ = 0;
  int sums_at_ = 0;
  uint32_t sums_[kSumSlots] = {};
};
// Every name is looked up before any value is split, as MergeAddMoney does:
// UnknownLetter first, then BadValue. `out` is complete only on Ok.
MoneyStatus PrepareIncrements(const LetterNames& names, const MoneyIncrements& increments,
                              PreparedIncrements& out);
// MergeAddMoney of prepared increments; the amount must be written in the
// list they were prepared with. All or nothing.
MoneyStatus MergeAddPrepared(LetterMoney& amount, const PreparedIncrements& increments);
// MergeAddPrepared then NormalizeMoney, the first failure returned: the same
// groups and status as the two calls, in one pass over the few groups a
// payment touches when it can.
MoneyStatus AddPreparedNormalized(LetterMoney& amount, const PreparedIncrements& increments);

// Adds each increment without carrying: group L gains the whole part, the
// group below L the thousandths (dropped for the units). All or nothing.
MoneyStatus MergeAddMoney(LetterMoney& amount, const MoneyIncrements& increments);
MoneyStatus MergeAddMoney(LetterMoney& amount, const std::map<std::string, float, std::less<>>& increments);
MoneyStatus MergeAddMoney(LetterMoney& amount, std::initializer_list<MoneyIncrement> increments);
MoneyStatus MergeAddMoneyAt(LetterMoney& amount, std::span<const GroupIncrement> increments);

// Carries every group above 999 (or below 0) into the groups above it.
MoneyStatus NormalizeMoney(LetterMoney& amount);

// Subtracts the LetterValue (price, letter) with borrow (thousandths ignored
// for a price in units). Leaves the amount normalised on success.
MoneyStatus RemoveMoney(LetterMoney& amount, std::string_view letter, float price);
MoneyStatus RemoveMoneyAt(LetterMoney& amount, int32_t index, float price);

// True when the amount is at least the LetterValue (price, letter).
bool CheckPrice(const LetterMoney& amount, std::string_view letter, float price);
bool CheckPriceAt(const LetterMoney& amount, int32_t index, float price);

// Display text: "0"; a plain integer when only the units are non-zero;
// otherwise top group, separator, next group in three digits, space, name
// ("20.000 K"). An amount that is not normalised is shown as its normalised
// value.
std::string FormatMoney(const LetterMoney& amount, std::string_view decimal_separator = ".");

struct PriceDisplay {
  float value = 0.0f;
  std::string letter;
  std::string text;  // "1.2 K", "840 ", "300 "
};
// Discounted price as shown in the shop. nullopt for an unknown letter or a
// bad value.
std::optional<PriceDisplay> PriceForDisplay(float price, std::string_view letter, float discount,
                                            const LetterNames& names = GameLetterNames());

// The undiscounted price after one purchase: factor by the discounted value
// (1.5 up to 100, 1.25 up to 250, 1.12 up to 500, 1.05 up to 750, else 1.03),
// moving to the next letter at 1000, whole units only. nullopt for an unknown
// letter, a bad value, or a rise past the top letter.
std::optional<LetterValue> RaisedPrice(float price, std::string_view letter, float discount,
                                       const LetterNames& names = GameLetterNames());

}  // namespace motos

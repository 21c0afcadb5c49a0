// Where the money came from, for the balancing simulator's report: every
// payment into the board's pending money names its source. Amounts are kept
// as base-10 exponents, since letter money passes a double's range.
#pragma once
#include <array>
#include <string>

namespace motos {

enum class IncomeSource { kLaps, kOffline, kVideo, kWeather, kRoulette, kSale, kOther, kCount };
constexpr int kIncomeSources = static_cast<int>(IncomeSource::kCount);
const char* IncomeSourceName(IncomeSource s);

struct IncomeLedger {
  // log10 of the money from each source; below -300: none.
  std::array<double, kIncomeSources> log10;
  IncomeLedger() { Clear(); }
  void Clear() { log10.fill(-1e9); }
  void Add(IncomeSource s, double amount_log10);
  // Adds another ledger's amounts.
  void Add(const IncomeLedger& o);
  // Each source's share of the whole (0..1).
  std::array<double, kIncomeSources> Shares() const;
};

// The process's ledger (the game never reads it).
IncomeLedger& Income();
// A payment of `amount` in `letter` of the game's letters (unknown letters count as units).
void NoteIncome(IncomeSource s, const std::string& letter, double amount);

}  // namespace motos

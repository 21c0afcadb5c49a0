/*
 * Adds up income per source as base-10 exponents and turns the totals into shares. NoteIncome
 * converts a payment to an exponent and adds it to the shared ledger. LogSum does each addition,
 * and Shares sums the sources the same way, then divides by subtracting exponents.
 */
#include "core/income_ledger.h"

#include <algorithm>
#include <cmath>

#include "core/game_state.h"

namespace motos {

const char* IncomeSourceName(IncomeSource s) {
  static const char* names[] = {"laps", "offline", "videos", "weather", "roulette", "sales", "other"};
  int i = static_cast<int>(s);
  return i >= 0 && i < kIncomeSources ? names[i] : "?";
}

namespace {
// log10(10^a + 10^b) without leaving a double's range.
double LogSum(double a, double b) {
  // The larger exponent goes first, so the power below is at most 1 and cannot overflow: 3 and 3
  // give 3.301.
  if (a < b) std::swap(a, b);
  if (b < -300) return a;
  return a + std::log10(1 + std::pow(10.0, b - a));
}
}  // namespace

void IncomeLedger::Add(IncomeSource s, double amount_log10) {
  int i = static_cast<int>(s);
  if (i < 0 || i >= kIncomeSources) return;
  log10[i] = LogSum(log10[i], amount_log10);
}

void IncomeLedger::Add(const IncomeLedger& o) {
  for (int i = 0; i < kIncomeSources; ++i) log10[i] = LogSum(log10[i], o.log10[i]);
}

std::array<double, kIncomeSources> IncomeLedger::Shares() const {
  double all = -1e9;
  for (double v : log10) all = LogSum(all, v);
  std::array<double, kIncomeSources> out{};
  if (all < -300) return out;
  for (int i = 0; i < kIncomeSources; ++i) out[i] = log10[i] < -300 ? 0 : std::pow(10.0, log10[i] - all);
  return out;
}

IncomeLedger& Income() {
  static IncomeLedger ledger;
  return ledger;
}

void NoteIncome(IncomeSource s, const std::string& letter, double amount) {
  if (!(amount > 0)) return;
  int i = Program().final_letters.IndexOf(letter);
  // Each group is worth 1000 of the one below: an amount of 2 at index 1 gives 3 + 0.301 = 3.301.
  Income().Add(s, 3.0 * std::max(0, i) + std::log10(amount));
}

}  // namespace motos

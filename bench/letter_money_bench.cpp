// The money workload of one board payment and one purchase, with letter
// money and, side by side, with GMP integers doing the same work:
//   pay 10 lap incomes into the balance and the total (add + normalise),
//   check a price, remove it (+ normalise), format the balance.
// Two sizes: a balance around "Q" (1e18) and around "ZZ" (1e2043).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/letter_money.h"
#include "core/threaded_job.h"

namespace motos {
namespace {

const LetterNames& Names() {
  static const LetterNames names = LetterNames::Standard();
  return names;
}

struct Workload {
  const char* balance_letter;  // balance and total start at 500 of it
  MoneyIncrements incomes;     // ten lap incomes
  std::string price_letter;  // a std::string, as the game's jobs hold it
  float price;
};

// Incomes two and three groups below the balance; the price roughly matches
// the income so the balance stays where it started. The total only grows:
// at "ZZ" it would pass the top group after some 4 million steps (a timed
// run makes that many), and from then on every payment would fill the
// whole amount with 999s, so it starts again first (LetterMoneyRun).
Workload MakeWorkload(bool zz) {
  const char* low = zz ? "ZW" : "B";
  const char* high = zz ? "ZX" : "T";
  Workload w{zz ? "ZZ" : "Q", {}, high, 0.0f};
  const float values[] = {12.5f, 0.75f, 614.4f, 1.2f, 336.0f, 99.999f, 3.25f, 0.084f, 250.0f, 7.7f};
  float sum_high = 0.0f;
  for (int k = 0; k < 10; ++k) {
    bool in_high = k % 2 == 1;
    w.incomes.emplace_back(in_high ? high : low, values[k]);
    sum_high += in_high ? values[k] : values[k] / 1000.0f;
  }
  w.price = sum_high;
  return w;
}

// ------------------------------------------------------- letter money ----

// How the letter-money side runs the payment:
//   kJob     as the money job does it: names looked up and values split once
//            for the balance and the total, price check and removal by name;
//   kByName  each amount looks the names up and splits the values itself;
//   kIndex   group indices found once, outside the loop.
enum class Path { kJob, kByName, kIndex };

struct LetterMoneyRun {
  const Workload& w;
  Path path;
  bool resolved;
  PreparedIncrements prepared;
  LetterMoney balance = LetterMoney::Zero(Names());
  LetterMoney total;
  std::vector<GroupIncrement> indices;
  int price_index;
  LetterMoney start;
  std::size_t top = Names().size() - 1;

  LetterMoneyRun(const Workload& work, Path p) : w(work), path(p), resolved(p == Path::kIndex) {
    balance.Set(w.balance_letter, 500);
    total = balance;
    start = total;
    indices = *ResolveIncrements(Names(), w.incomes);
    price_index = Names().IndexOf(w.price_letter);
  }
  // One payment of the incomes, one purchase, the display text.
  std::string Step() {
    if (path == Path::kJob) {
      PrepareIncrements(Names(), w.incomes, prepared);
      AddPreparedNormalized(balance, prepared);
      AddPreparedNormalized(total, prepared);
    } else if (resolved) {
      MergeAddMoneyAt(balance, indices);
      NormalizeMoney(balance);
      MergeAddMoneyAt(total, indices);
      NormalizeMoney(total);
    } else {
      MergeAddMoney(balance, w.incomes);
      NormalizeMoney(balance);
      MergeAddMoney(total, w.incomes);
      NormalizeMoney(total);
    }
    bool ok = resolved ? CheckPriceAt(balance, price_index, w.price) : CheckPrice(balance, w.price_letter, w.price);
    if (ok) {
      if (resolved) RemoveMoneyAt(balance, price_index, w.price);
      else RemoveMoney(balance, w.price_letter, w.price);
      NormalizeMoney(balance);
    }
    // Far from the top group: never within the few thousand steps that are
    // compared with GMP and break_infinity.js.
    if (total.GroupAt(top) >= 900) total = start;
    return FormatMoney(balance);
  }
};

void RunLetterMoney(benchmark::State& state, bool zz, Path path) {
  const Workload w = MakeWorkload(zz);
  LetterMoneyRun run(w, path);
  for (auto _ : state) {
    std::string text = run.Step();
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(FormatMoney(run.balance));
}

void BM_LetterMoney_Q(benchmark::State& s) { RunLetterMoney(s, false, Path::kJob); }
void BM_LetterMoney_ZZ(benchmark::State& s) { RunLetterMoney(s, true, Path::kJob); }
void BM_LetterMoneyByName_Q(benchmark::State& s) { RunLetterMoney(s, false, Path::kByName); }
void BM_LetterMoneyByName_ZZ(benchmark::State& s) { RunLetterMoney(s, true, Path::kByName); }
void BM_LetterMoneyResolved_Q(benchmark::State& s) { RunLetterMoney(s, false, Path::kIndex); }
void BM_LetterMoneyResolved_ZZ(benchmark::State& s) { RunLetterMoney(s, true, Path::kIndex); }

// ---------------------------------------------------------------- GMP ----

// 1000^i for every group, built once.
struct Powers {
  std::vector<mpz_t> p;
  Powers() : p(Names().size()) {
    mpz_init_set_ui(p[0], 1);
    for (std::size_t i = 1; i < p.size(); ++i) {
      mpz_init(p[i]);
      mpz_mul_ui(p[i], p[i - 1], 1000);
    }
  }
  ~Powers() {
    for (auto& x : p) mpz_clear(x);
  }
};
const Powers& Pow() {
  static const Powers pw;
  return pw;
}

// value x 1000^i added exactly, with the same thousandths split as the game.
void AddScaled(mpz_t x, int i, const Thousandths& s) {
  mpz_addmul_ui(x, Pow().p[static_cast<std::size_t>(i)], static_cast<unsigned long>(s.whole));
  if (i > 0) mpz_addmul_ui(x, Pow().p[static_cast<std::size_t>(i - 1)], static_cast<unsigned long>(s.thousandths));
}

std::string FormatGroups(int top, unsigned long high, unsigned long low) {
  char buf[48];
  if (top == 0) {
    std::snprintf(buf, sizeof buf, "%lu", high);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%lu.%03lu ", high, low);
  return std::string(buf) + Names().NameAt(static_cast<std::size_t>(top));
}

// The display text from the full decimal string, cut to the top two groups.
std::string FormatByString(const mpz_t x, std::vector<char>& buf) {
  if (mpz_sgn(x) == 0) return "0";
  std::size_t need = mpz_sizeinbase(x, 10) + 2;
  if (buf.size() < need) buf.resize(need);
  mpz_get_str(buf.data(), 10, x);
  std::size_t len = std::strlen(buf.data());
  int top = static_cast<int>((len - 1) / 3);
  std::size_t head = len - static_cast<std::size_t>(top) * 3;
  unsigned long high = 0, low = 0;
  for (std::size_t k = 0; k < head; ++k) high = high * 10 + static_cast<unsigned long>(buf[k] - '0');
  if (top > 0)
    for (std::size_t k = head; k < head + 3; ++k) low = low * 10 + static_cast<unsigned long>(buf[k] - '0');
  return FormatGroups(top, high, low);
}

// The same text by one division: the value over 1000^(top-1).
std::string FormatByDivision(const mpz_t x, mpz_t q) {
  if (mpz_sgn(x) == 0) return "0";
  int top = static_cast<int>((mpz_sizeinbase(x, 10) - 1) / 3);  // may be one too high
  for (;;) {
    if (top == 0) return FormatGroups(0, mpz_get_ui(x), 0);
    mpz_tdiv_q(q, x, Pow().p[static_cast<std::size_t>(top - 1)]);
    if (mpz_cmp_ui(q, 1000) >= 0) break;
    --top;
  }
  unsigned long v = mpz_get_ui(q);
  return FormatGroups(top, v / 1000, v % 1000);
}

struct GmpRun {
  const Workload& w;
  bool by_division;
  struct Inc {
    int index;
    float value;
  };
  std::vector<Inc> incs;  // resolved once, as the fast letter-money form
  int price_index;
  mpz_t balance, total, price, q;
  std::vector<char> buf;

  GmpRun(const Workload& work, bool division) : w(work), by_division(division) {
    for (const auto& [name, value] : w.incomes) incs.push_back({Names().IndexOf(name), value});
    price_index = Names().IndexOf(w.price_letter);
    mpz_inits(balance, total, price, q, nullptr);
    mpz_mul_ui(balance, Pow().p[static_cast<std::size_t>(Names().IndexOf(w.balance_letter))], 500);
    mpz_set(total, balance);
  }
  ~GmpRun() { mpz_clears(balance, total, price, q, nullptr); }
  GmpRun(const GmpRun&) = delete;
  GmpRun& operator=(const GmpRun&) = delete;

  std::string Step() {
    for (const auto& inc : incs) {
      // The float to exact integer step is the same split, done once for both.
      Thousandths s = *SplitThousandths(inc.value);
      AddScaled(balance, inc.index, s);
      AddScaled(total, inc.index, s);
    }
    Thousandths ps = *SplitThousandths(w.price);
    mpz_mul_ui(price, Pow().p[static_cast<std::size_t>(price_index)], static_cast<unsigned long>(ps.whole));
    mpz_addmul_ui(price, Pow().p[static_cast<std::size_t>(price_index - 1)], static_cast<unsigned long>(ps.thousandths));
    if (mpz_cmp(balance, price) >= 0) mpz_sub(balance, balance, price);
    return by_division ? FormatByDivision(balance, q) : FormatByString(balance, buf);
  }
};

void RunGmp(benchmark::State& state, bool zz, bool by_division) {
  const Workload w = MakeWorkload(zz);
  GmpRun run(w, by_division);
  for (auto _ : state) {
    std::string text = run.Step();
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(FormatByString(run.balance, run.buf));
}

bool SameValue(const LetterMoney& m, const mpz_t x) {
  mpz_t v;
  mpz_init(v);
  for (std::size_t j = 0; j < m.groups().size(); ++j)
    mpz_addmul_ui(v, Pow().p[j], static_cast<unsigned long>(m.GroupAt(j)));
  bool same = mpz_cmp(v, x) == 0;
  mpz_clear(v);
  return same;
}

// Before timing anything: every variant shows the same text after each of
// a few thousand steps, and holds the same exact balance and total, so all
// of them do the same work.
bool VariantsAgree() {
  for (bool zz : {false, true}) {
    const Workload w = MakeWorkload(zz);
    LetterMoneyRun job(w, Path::kJob), by_name(w, Path::kByName), by_index(w, Path::kIndex);
    GmpRun str(w, false), div(w, true);
    for (int k = 0; k < 3000; ++k) {
      std::string j = job.Step(), a = by_name.Step(), b = by_index.Step(), c = str.Step(), d = div.Step();
      if (a != j || a != b || a != c || a != d) {
        std::fprintf(stderr, "variants disagree at step %d: %s | %s | %s | %s\n", k, a.c_str(), b.c_str(),
                     c.c_str(), d.c_str());
        return false;
      }
      if (k % 100 == 0 && !(SameValue(by_index.balance, str.balance) && SameValue(by_index.total, str.total) &&
                            by_name.balance == by_index.balance && by_name.total == by_index.total &&
                            job.balance == by_index.balance && job.total == by_index.total)) {
        std::fprintf(stderr, "variants hold different amounts at step %d\n", k);
        return false;
      }
    }
  }
  return true;
}

void BM_Gmp_Q(benchmark::State& s) { RunGmp(s, false, false); }
void BM_Gmp_ZZ(benchmark::State& s) { RunGmp(s, true, false); }
void BM_GmpDivision_Q(benchmark::State& s) { RunGmp(s, false, true); }
void BM_GmpDivision_ZZ(benchmark::State& s) { RunGmp(s, true, true); }

// The same payment as the game makes it: one "AddMoney" job on a fresh
// worker thread, waited for. Shows what the thread start costs beside the
// arithmetic.
void BM_AddMoneyJob_Q(benchmark::State& state) {
  const Workload w = MakeWorkload(false);
  LetterMoney balance = LetterMoney::Zero(Names());
  balance.Set(w.balance_letter, 500);
  LetterMoney total = balance, persec = LetterMoney::Zero(Names());
  for (auto _ : state) {
    ThreadedJob job(MoneyContext{&balance, &total, &persec}, [](const std::string&) {});
    JobParams p;
    p.money_letters_temp = w.incomes;
    job.Init("AddMoney", std::move(p));
    benchmark::DoNotOptimize(job.WaitFor());
  }
}

BENCHMARK(BM_LetterMoney_Q);
BENCHMARK(BM_LetterMoneyByName_Q);
BENCHMARK(BM_LetterMoneyResolved_Q);
BENCHMARK(BM_Gmp_Q);
BENCHMARK(BM_GmpDivision_Q);
BENCHMARK(BM_LetterMoney_ZZ);
BENCHMARK(BM_LetterMoneyByName_ZZ);
BENCHMARK(BM_LetterMoneyResolved_ZZ);
BENCHMARK(BM_Gmp_ZZ);
BENCHMARK(BM_GmpDivision_ZZ);
BENCHMARK(BM_AddMoneyJob_Q)->UseRealTime();

// For the break_infinity.js bench: the workload as exact groups, then the
// display text after each of N steps.
//   letter_money_bench --workload Q|ZZ N
int PrintWorkload(bool zz, int steps) {
  const Workload w = MakeWorkload(zz);
  std::printf("balance %d 500\n", Names().IndexOf(w.balance_letter));
  for (const auto& [name, value] : w.incomes) {
    Thousandths s = *SplitThousandths(value);
    std::printf("income %d %d %d\n", Names().IndexOf(name), s.whole, s.thousandths);
  }
  Thousandths p = *SplitThousandths(w.price);
  std::printf("price %d %d %d\n", Names().IndexOf(w.price_letter), p.whole, p.thousandths);
  LetterMoneyRun run(w, Path::kJob);
  for (int k = 0; k < steps; ++k) std::printf("text %s\n", run.Step().c_str());
  return 0;
}

// N steps of the job path and nothing else, for callgrind: instructions per
// step without the agreement check and the timing loop around them.
//   letter_money_bench --steps Q|ZZ N
int RunSteps(bool zz, int steps) {
  const Workload w = MakeWorkload(zz);
  LetterMoneyRun run(w, Path::kJob);
  std::size_t sink = 0;
  for (int k = 0; k < steps; ++k) sink += run.Step().size();
  std::printf("%s after %d steps (%zu)\n", FormatMoney(run.balance).c_str(), steps, sink);
  return 0;
}

}  // namespace
}  // namespace motos

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--workload")
    return motos::PrintWorkload(std::string(argv[2]) == "ZZ", std::atoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "--steps")
    return motos::RunSteps(std::string(argv[2]) == "ZZ", std::atoi(argv[3]));
  if (!motos::VariantsAgree()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/*
 * Runs money jobs one at a time against three amounts and checks the amounts, the answer, the
 * failure flag and the log. A job is built on pointers to the fixture's amounts, started by Init
 * with an action name and parameters, and read after WaitFor. Run wraps that order up; tests of a
 * refused start, an abort or a job dropped early drive the job by hand. Amounts carry over from
 * job to job within a test, while GoogleTest builds a new fixture for the next test.
 */
#include "core/threaded_job.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <string>
#include <tuple>
#include <vector>

namespace motos {
namespace {

class ThreadedJobTest : public ::testing::Test {
 protected:
  // Stands before the amounts because their initialisers read it, and members are set up in
  // declaration order.
  LetterNames names = LetterNames::Standard();
  LetterMoney balance = LetterMoney::Zero(names);
  LetterMoney total = LetterMoney::Zero(names);
  LetterMoney persec = LetterMoney::Zero(names);
  std::vector<std::string> log;

  void SetUp() override {
    balance.Set("K", 20);  // a fresh game
    total.Set("K", 20);
  }
  MoneyContext Context() { return {&balance, &total, &persec}; }
  // Appends without a lock, which holds only as long as jobs report on the waiting thread. The
  // lambda keeps this, so a job must not outlive the fixture.
  JobLog Sink() {
    return [this](const std::string& line) { log.push_back(line); };
  }
  // Runs one job to the end, as the game manager does.
  bool Run(const char* action, JobParams params, bool* failed = nullptr) {
    ThreadedJob job(Context(), Sink());
    job.Init(action, std::move(params));
    bool r = job.WaitFor();
    if (failed) *failed = job.failed();
    return r;
  }
  static JobParams Add(MoneyIncrements inc) {
    JobParams p;
    p.money_letters_temp = std::move(inc);
    return p;
  }
  static JobParams Price(const char* letter, float price) {
    JobParams p;
    p.letter = letter;
    p.price = price;
    return p;
  }
};

TEST_F(ThreadedJobTest, IncomeGoesToBalanceAndTotalPurchaseToBalanceOnly) {
  bool failed = true;
  Run("AddMoney", Add({{"K", 1.2f}}), &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(FormatMoney(balance), "21.200 K");
  EXPECT_EQ(FormatMoney(total), "21.200 K");

  Run("RemoveMoney", Price("", 300.0f), &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(FormatMoney(balance), "20.900 K");
  EXPECT_EQ(FormatMoney(total), "21.200 K");
  EXPECT_TRUE(log.empty());
}

TEST_F(ThreadedJobTest, FirstPurchaseOfAGame) {
  ASSERT_TRUE(Run("CheckPrice", Price("", 300.0f)));
  Run("RemoveMoney", Price("", 300.0f));
  EXPECT_EQ(FormatMoney(balance), "19.700 K");
  EXPECT_EQ(RaisedPrice(300.0f, "", 1.0f, names)->value, 336.0f);
}

TEST_F(ThreadedJobTest, CheckPriceAnswers) {
  EXPECT_TRUE(Run("CheckPrice", Price("K", 20.0f)));  // exactly the balance
  // About one unit over the 20,000 held, so the comparison is not made on rounded thousands.
  EXPECT_FALSE(Run("CheckPrice", Price("K", 20.001f)));
  EXPECT_FALSE(Run("CheckPrice", Price("M", 1.0f)));
  bool failed = false;
  // A false answer alone could mean too dear; the failure flag tells a price that could not be
  // read apart from it.
  EXPECT_FALSE(Run("CheckPrice", Price("XYZ", 1.0f), &failed));
  EXPECT_TRUE(failed);
}

TEST_F(ThreadedJobTest, IncomePerSecond) {
  Run("AddMoneyPerSec", Add({{"K", 1.5f}}));
  Run("AddMoneyPerSec", Add({{"", 250.0f}}));
  EXPECT_EQ(FormatMoney(persec), "1.750 K");
  JobParams rm;
  rm.letter = "K";
  rm.revenue = 1.5f;
  Run("RemoveMoneyPerSec", rm);
  EXPECT_EQ(FormatMoney(persec), "250");
  EXPECT_EQ(FormatMoney(balance), "20.000 K");  // per-second jobs touch nothing else

  // Removing more than is left drops the income to zero and says so.
  bool failed = false;
  rm.revenue = 5.0f;
  // Asks 5 K of the 250 left. RemoveMoney leaves the balance alone when asked for too much; this
  // action empties the income and still fails.
  Run("RemoveMoneyPerSec", rm, &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(FormatMoney(persec), "0");
}

TEST_F(ThreadedJobTest, UnknownActionStartsNothingAndDoesNotHang) {
  // "Addmoney" differs from a real action in one capital, so names are matched by exact case.
  for (const char* action : {"", "Addmoney", "Steal"}) {
    log.clear();
    ThreadedJob job(Context(), Sink());
    EXPECT_FALSE(job.Init(action, Add({{"K", 1.0f}})));
    EXPECT_FALSE(job.started());
    EXPECT_FALSE(job.WaitFor());  // returns at once
    EXPECT_FALSE(job.IsDone());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "default");
  }
  EXPECT_EQ(FormatMoney(balance), "20.000 K");
}

TEST_F(ThreadedJobTest, FailingWorkCompletesWithFailure) {
  struct Case { const char* action; JobParams params; };
  JobParams no_price;
  no_price.letter = "K";
  // Init accepts these, and the failure shows only once the work runs. The first case puts a valid
  // 1 K beside the bad name: the balance staying at 20.000 K shows that increments are applied all
  // or none.
  const Case cases[] = {
      {"AddMoney", Add({{"K", 1.0f}, {"XYZ", 1.0f}})},  // unknown group name
      {"AddMoney", JobParams{}},                        // missing increments
      {"RemoveMoney", Price("K", 21.0f)},               // more than the balance
      {"RemoveMoney", Price("XYZ", 1.0f)},
      {"RemoveMoney", no_price},
      {"AddMoneyPerSec", Add({{"K", -1.0f}})},
  };
  for (const auto& c : cases) {
    log.clear();
    ThreadedJob job(Context(), Sink());
    ASSERT_TRUE(job.Init(c.action, c.params));
    EXPECT_FALSE(job.WaitFor());
    EXPECT_TRUE(job.IsDone());
    EXPECT_TRUE(job.failed()) << c.action;
    EXPECT_FALSE(job.error().empty());
    EXPECT_EQ(log.size(), 1u);  // reported on the waiting thread
    EXPECT_EQ(FormatMoney(balance), "20.000 K") << c.action;
    EXPECT_EQ(FormatMoney(total), "20.000 K") << c.action;
    EXPECT_EQ(FormatMoney(persec), "0") << c.action;
  }
}

TEST_F(ThreadedJobTest, JobWithoutAmountsFails) {
  ThreadedJob job(MoneyContext{}, Sink());
  ASSERT_TRUE(job.Init("CheckPrice", Price("K", 1.0f)));
  EXPECT_FALSE(job.WaitFor());
  EXPECT_TRUE(job.failed());
}

TEST_F(ThreadedJobTest, ManySequentialJobs) {
  for (int k = 0; k < 300; ++k) {
    ThreadedJob job(Context(), Sink());
    ASSERT_TRUE(job.Init("AddMoney", Add({{"", 1.0f}})));
    job.WaitFor();
    ASSERT_TRUE(job.IsDone());
    ASSERT_FALSE(job.failed());
  }
  EXPECT_EQ(FormatMoney(balance), "20.300 K");
  EXPECT_EQ(FormatMoney(total), "20.300 K");
}

TEST_F(ThreadedJobTest, JobIsUsedOnce) {
  ThreadedJob job(Context(), Sink());
  ASSERT_TRUE(job.Init("AddMoney", Add({{"", 5.0f}})));
  job.WaitFor();
  // The refused second start neither adds another 5 nor clears the finished state of the first.
  EXPECT_FALSE(job.Init("AddMoney", Add({{"", 5.0f}})));
  EXPECT_EQ(FormatMoney(balance), "20.005 K");
  EXPECT_TRUE(job.IsDone());
}

TEST_F(ThreadedJobTest, AbortNeverLeavesAHalfDoneJob) {
  for (int k = 0; k < 50; ++k) {
    // The abort races the worker, so either outcome is right in a given round. The copy lets each
    // be judged whole: unchanged, or up by exactly 1.
    LetterMoney before = balance;
    ThreadedJob job(Context(), Sink());
    ASSERT_TRUE(job.Init("AddMoney", Add({{"", 1.0f}})));
    job.Abort();
    job.WaitFor();
    ASSERT_TRUE(job.IsDone());
    if (job.failed()) {
      ASSERT_EQ(balance, before);  // skipped whole
    } else {
      ASSERT_EQ(balance.Get(""), before.Get("").value() + 1);
    }
  }
}

TEST_F(ThreadedJobTest, DestroyedWithoutWaitingStillFinishes) {
  {
    // Leaving the scope has to wait for the worker, which writes to balance through a pointer; the
    // check below reads it with no other wait.
    ThreadedJob job(Context(), Sink());
    ASSERT_TRUE(job.Init("AddMoney", Add({{"K", 1.0f}})));
  }
  EXPECT_EQ(FormatMoney(balance), "21.000 K");
}


// Without threads (a browser that gives none) the waiting thread does the
// work: the same sequence of jobs leaves the same amounts, bit for bit.
TEST_F(ThreadedJobTest, InPlaceJobsGiveTheSameAmounts) {
  auto play = [&](bool in_place) {
    // A class-wide switch, so it is put back before play returns; otherwise later tests would run
    // in place too.
    ThreadedJob::RunInPlace(in_place);
    balance = LetterMoney::Zero(names);
    total = LetterMoney::Zero(names);
    persec = LetterMoney::Zero(names);
    balance.Set("K", 20);
    total.Set("K", 20);
    std::vector<bool> answers;
    for (int k = 1; k <= 60; ++k) {
      // M gets income on every seventh turn, 0.021 M at k = 7, and a zero increment on the others.
      Run("AddMoney", Add({{"", 0.37f * k}, {"K", 1.7f / k}, {"M", k % 7 == 0 ? 0.003f * k : 0.f}}));
      Run("AddMoneyPerSec", Add({{"K", 0.11f * k}}));
      answers.push_back(Run("CheckPrice", Price("K", 2.5f * k)));
      if (answers.back()) Run("RemoveMoney", Price("K", 2.5f * k));
    }
    ThreadedJob::RunInPlace(false);
    return std::make_tuple(FormatMoney(balance), FormatMoney(total), FormatMoney(persec), answers);
  };
  auto threaded = play(false);
  auto in_place = play(true);
  EXPECT_EQ(threaded, in_place);
  // Two runs that did nothing would also match; this rules that out.
  EXPECT_NE(std::get<0>(threaded), "20.000 K");
}

#if defined(__linux__)
// The worker starts on the caller's core, and the caller gets back every
// core it had: a caller left on one core would stay there for the game.
TEST(WorkerThreadTest, StartsOnTheCallersCoreAndLeavesTheCallersCoresAsTheyWere) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  struct Seen {
    int cores = 0;
    bool ran = false;
  } seen;
  for (int i = 0; i < 20; ++i) {
    WorkerThread w;
    ASSERT_TRUE(w.Start(
        [](void* arg) {
          auto* s = static_cast<Seen*>(arg);
          cpu_set_t own;
          if (sched_getaffinity(0, sizeof own, &own) == 0) s->cores = CPU_COUNT(&own);
          s->ran = true;
        },
        &seen));
    // Join orders the worker's writes to seen before the reads below.
    w.Join();
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.cores, 1);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    // Compares the sets and not just their sizes, so being moved to other cores fails too.
    ASSERT_TRUE(CPU_EQUAL(&before, &after)) << CPU_COUNT(&before) << " cores before, " << CPU_COUNT(&after) << " after";
  }
}
#endif

}  // namespace
}  // namespace motos

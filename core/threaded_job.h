// A money job: one change of the game-wide amounts, or one price check, run on
// a fresh worker thread while the caller waits for its completion flag.
//
// Differences from a bare thread-and-flag job, all for safety:
// - An action that is not known starts nothing, logs "default", and WaitFor()
//   answers false at once instead of spinning on a flag nobody will set.
// - Work that fails on the worker (unknown group name, missing parameter, not
//   enough money, ...) is reported through failed()/error() and the flag is
//   still set, so the caller never waits forever.
// - Abort() only marks the job: a worker that has not begun skips the work.
//   Threads are never killed; the destructor joins, so no worker outlives
//   its job and the amounts are never touched after the job is gone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/letter_money.h"
#include "core/worker_thread.h"

namespace motos {

// The amounts a job works on, owned by the game manager.
struct MoneyContext {
  LetterMoney* money_letters = nullptr;         // balance
  LetterMoney* money_letters_total = nullptr;   // everything ever earned
  LetterMoney* money_persec_letters = nullptr;  // income per second
};

// The job's parameter table; each field is one key of the table.
struct JobParams {
  std::optional<MoneyIncrements> money_letters_temp;  // "money_letters_temp"
  std::optional<std::string> letter;                  // "letter"
  std::optional<float> price;                         // "price"
  std::optional<float> revenue;                       // "revenue"
};

using JobLog = std::function<void(const std::string&)>;

class ThreadedJob {
 public:
  // `log` receives the job's log lines; when empty they go to stderr.
  explicit ThreadedJob(MoneyContext context, JobLog log = {});
  ~ThreadedJob();
  ThreadedJob(const ThreadedJob&) = delete;
  ThreadedJob& operator=(const ThreadedJob&) = delete;

  // Starts the worker for "AddMoney", "RemoveMoney", "CheckPrice",
  // "AddMoneyPerSec" or "RemoveMoneyPerSec". Any other text logs "default"
  // and starts nothing. Returns whether a worker was started. A job is used
  // once: a second Init logs and starts nothing.
  bool Init(std::string_view action, JobParams params);
  // Jobs run on the waiting thread itself, for hosts without threads (and the
  // tests that hold both ways to the same results, and the balancing
  // simulator, which spares hours of thread start-ups). A worker that cannot
  // be started runs the job in place too.
  static void RunInPlace(bool on);

  bool IsDone() const;
  void SetIsDone(bool done);

  // Spins until the flag reads true, joins the worker, gives result().
  // Gives false at once when no worker was started.
  bool WaitFor();
  bool Check() const { return IsDone(); }
  void Abort();

  bool started() const { return started_; }
  // Read these after WaitFor() (or once IsDone() reads true).
  bool result() const;
  bool failed() const;
  std::string error() const;

  struct State;  // shared with the worker; opaque

 private:
  void Log(const std::string& line) const;
  static void RunAddMoney(State& s, const MoneyContext& c, const JobParams& p);
  static void RunRemoveMoney(State& s, const MoneyContext& c, const JobParams& p);
  static void RunCheckPrice(State& s, const MoneyContext& c, const JobParams& p);
  static void RunAddMoneyPerSec(State& s, const MoneyContext& c, const JobParams& p);
  static void RunRemoveMoneyPerSec(State& s, const MoneyContext& c, const JobParams& p);

  using Entry = void (*)(State&, const MoneyContext&, const JobParams&);
  static void RunWorker(void* job);

  MoneyContext context_;
  JobLog log_;
  std::shared_ptr<State> state_;
  JobParams params_;   // the worker's copy; untouched by this thread meanwhile
  Entry entry_ = nullptr;
  const char* action_ = "";  // one of the action names, static
  WorkerThread m_Thread;
  bool started_ = false;
  bool initialised_ = false;
};

}  // namespace motos

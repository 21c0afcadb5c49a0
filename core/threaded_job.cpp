#include "core/threaded_job.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

namespace motos {

namespace {
std::atomic<bool> g_jobs_in_place{false};
}  // namespace

struct ThreadedJob::State {
  mutable std::mutex m_Handle;  // guards every field below
  bool m_IsDone = false;
  bool result = false;
  bool failed = false;
  std::string error;
  std::atomic<bool> aborted{false};
};

namespace {

struct Outcome {
  bool result = false;
  std::string error;  // empty when the work succeeded
};

std::string StatusError(const char* what, MoneyStatus status) {
  return std::string(what) + ": " + MoneyStatusText(status);
}

}  // namespace

ThreadedJob::ThreadedJob(MoneyContext context, JobLog log)
    : context_(context), log_(std::move(log)), state_(std::make_shared<State>()) {}

ThreadedJob::~ThreadedJob() {
  m_Thread.Join();
}

void ThreadedJob::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool ThreadedJob::IsDone() const {
  std::lock_guard<std::mutex> lock(state_->m_Handle);
  return state_->m_IsDone;
}

void ThreadedJob::SetIsDone(bool done) {
  std::lock_guard<std::mutex> lock(state_->m_Handle);
  state_->m_IsDone = done;
}

bool ThreadedJob::result() const {
  std::lock_guard<std::mutex> lock(state_->m_Handle);
  return state_->result;
}

bool ThreadedJob::failed() const {
  std::lock_guard<std::mutex> lock(state_->m_Handle);
  return state_->failed;
}

std::string ThreadedJob::error() const {
  std::lock_guard<std::mutex> lock(state_->m_Handle);
  return state_->error;
}

void ThreadedJob::Abort() { state_->aborted.store(true); }

bool ThreadedJob::Init(std::string_view action, JobParams params) {
  if (initialised_) {
    Log("job already used: " + std::string(action));
    return false;
  }
  initialised_ = true;
  // The names are kept as they are: a job makes no copy of its action.
  static constexpr std::pair<const char*, Entry> kActions[] = {
      {"AddMoney", &ThreadedJob::RunAddMoney},
      {"RemoveMoney", &ThreadedJob::RunRemoveMoney},
      {"CheckPrice", &ThreadedJob::RunCheckPrice},
      {"AddMoneyPerSec", &ThreadedJob::RunAddMoneyPerSec},
      {"RemoveMoneyPerSec", &ThreadedJob::RunRemoveMoneyPerSec},
  };
  Entry entry = nullptr;
  for (const auto& [name, run] : kActions)
    if (action == name) {
      entry = run;
      action_ = name;
    }
  if (entry == nullptr) {
    Log("default");
    return false;
  }
  params_ = std::move(params);
  entry_ = entry;
  started_ = true;
  if (!g_jobs_in_place) {
    if (m_Thread.Start(&ThreadedJob::RunWorker, this)) return true;
    // A browser that gives no more workers (or none): the caller would wait
    // for ever on a job that never starts.
    Log(std::string("no worker thread for ") + action_ + "; it runs in place");
  }
  // The same work on the waiting thread: the same amounts, bit for bit.
  RunWorker(this);
  return true;
}

void ThreadedJob::RunWorker(void* job) {
  auto* self = static_cast<ThreadedJob*>(job);
  State& state = *self->state_;
  if (state.aborted.load()) {
    std::lock_guard<std::mutex> lock(state.m_Handle);
    state.failed = true;
    state.error = std::string(self->action_) + ": aborted";
    state.m_IsDone = true;
    return;
  }
  self->entry_(state, self->context_, self->params_);
}

void ThreadedJob::RunInPlace(bool on) { g_jobs_in_place = on; }

bool ThreadedJob::WaitFor() {
  if (!started_) return false;
  // The work is a few microseconds; spinning keeps the wait to the thread's
  // start-up time. yield() lets the worker run on a busy machine.
  while (!IsDone()) std::this_thread::yield();
  if (m_Thread.joinable()) {
    m_Thread.Join();
    std::string err = error();
    if (!err.empty()) Log(err);
  }
  return result();
}

// Every entry point ends here: answer, failure and flag in one locked step,
// so a waiting thread that sees the flag sees the rest.
static void Finish(ThreadedJob::State& s, const Outcome& o) {
  std::lock_guard<std::mutex> lock(s.m_Handle);
  s.result = o.result;
  s.failed = !o.error.empty();
  s.error = o.error;
  s.m_IsDone = true;
}

namespace {

// Add then normalise; the first failure wins.
std::string AddAndNormalize(LetterMoney& amount, const MoneyIncrements& inc, const char* what) {
  // MergeAddMoney then NormalizeMoney, by the prepared path: the same
  // statuses in the same order, the same groups.
  PreparedIncrements prepared;
  MoneyStatus st = PrepareIncrements(amount.names(), inc, prepared);
  if (st == MoneyStatus::Ok) st = AddPreparedNormalized(amount, prepared);
  if (st != MoneyStatus::Ok) return StatusError(what, st);
  return {};
}

std::string AddPreparedAndNormalize(LetterMoney& amount, MoneyStatus prepared, const PreparedIncrements& inc,
                                    const char* what) {
  const MoneyStatus st = prepared == MoneyStatus::Ok ? AddPreparedNormalized(amount, inc) : prepared;
  if (st != MoneyStatus::Ok) return StatusError(what, st);
  return {};
}

bool AllKnown(const LetterNames& names, const MoneyIncrements& inc) {
  for (const auto& [name, value] : inc)
    if (!names.Contains(name)) return false;
  return true;
}

}  // namespace

void ThreadedJob::RunAddMoney(State& s, const MoneyContext& c, const JobParams& p) {
  Outcome o;
  if (!c.money_letters || !c.money_letters_total) {
    o.error = "AddMoney: no amount to work on";
  } else if (!p.money_letters_temp) {
    o.error = "AddMoney: missing money_letters_temp";
  } else if (&c.money_letters->names() == &c.money_letters_total->names()) {
    // One name list (the game's): names looked up and values split once for both.
    PreparedIncrements prepared;
    const MoneyStatus st = PrepareIncrements(c.money_letters->names(), *p.money_letters_temp, prepared);
    if (st == MoneyStatus::UnknownLetter) {
      o.error = StatusError("AddMoney", MoneyStatus::UnknownLetter);
    } else {
      o.error = AddPreparedAndNormalize(*c.money_letters, st, prepared, "AddMoney");
      std::string total = AddPreparedAndNormalize(*c.money_letters_total, st, prepared, "AddMoney (total)");
      if (o.error.empty()) o.error = total;
    }
  } else if (!AllKnown(c.money_letters->names(), *p.money_letters_temp) ||
             !AllKnown(c.money_letters_total->names(), *p.money_letters_temp)) {
    // Checked for both amounts first, so neither changes alone.
    o.error = StatusError("AddMoney", MoneyStatus::UnknownLetter);
  } else {
    o.error = AddAndNormalize(*c.money_letters, *p.money_letters_temp, "AddMoney");
    std::string total = AddAndNormalize(*c.money_letters_total, *p.money_letters_temp, "AddMoney (total)");
    if (o.error.empty()) o.error = total;
  }
  Finish(s, o);
}

void ThreadedJob::RunRemoveMoney(State& s, const MoneyContext& c, const JobParams& p) {
  Outcome o;
  if (!c.money_letters) {
    o.error = "RemoveMoney: no amount to work on";
  } else if (!p.letter || !p.price) {
    o.error = "RemoveMoney: missing letter or price";
  } else {
    MoneyStatus st = RemoveMoney(*c.money_letters, *p.letter, *p.price);
    if (st == MoneyStatus::Ok) st = NormalizeMoney(*c.money_letters);
    if (st != MoneyStatus::Ok) o.error = StatusError("RemoveMoney", st);
  }
  Finish(s, o);
}

void ThreadedJob::RunCheckPrice(State& s, const MoneyContext& c, const JobParams& p) {
  Outcome o;
  if (!c.money_letters) {
    o.error = "CheckPrice: no amount to work on";
  } else if (!p.letter || !p.price) {
    o.error = "CheckPrice: missing letter or price";
  } else if (!c.money_letters->names().Contains(*p.letter)) {
    o.error = StatusError("CheckPrice", MoneyStatus::UnknownLetter);
  } else {
    o.result = CheckPrice(*c.money_letters, *p.letter, *p.price);
  }
  Finish(s, o);
}

void ThreadedJob::RunAddMoneyPerSec(State& s, const MoneyContext& c, const JobParams& p) {
  Outcome o;
  if (!c.money_persec_letters) {
    o.error = "AddMoneyPerSec: no amount to work on";
  } else if (!p.money_letters_temp) {
    o.error = "AddMoneyPerSec: missing money_letters_temp";
  } else {
    o.error = AddAndNormalize(*c.money_persec_letters, *p.money_letters_temp, "AddMoneyPerSec");
  }
  Finish(s, o);
}

void ThreadedJob::RunRemoveMoneyPerSec(State& s, const MoneyContext& c, const JobParams& p) {
  Outcome o;
  if (!c.money_persec_letters) {
    o.error = "RemoveMoneyPerSec: no amount to work on";
  } else if (!p.letter || !p.revenue) {
    o.error = "RemoveMoneyPerSec: missing letter or revenue";
  } else {
    LetterMoney& persec = *c.money_persec_letters;
    MoneyStatus st = RemoveMoney(persec, *p.letter, *p.revenue);
    // Income per second is only shown; more removed than held means the
    // riders are gone, so it drops to zero rather than staying stale.
    if (st == MoneyStatus::NotEnoughMoney) persec.Reset();
    if (st == MoneyStatus::Ok) st = NormalizeMoney(persec);
    if (st != MoneyStatus::Ok) o.error = StatusError("RemoveMoneyPerSec", st);
  }
  Finish(s, o);
}

}  // namespace motos

#include "core/worker_thread.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define MOTOS_WORKER_INLINE 1
#else
#include <pthread.h>
#include <sched.h>
#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif
#endif

#include <cstring>

namespace motos {

#ifdef MOTOS_WORKER_INLINE

bool WorkerThread::Start(Entry entry, void* arg) {
  entry(arg);
  running_ = true;  // joined like a thread, so callers need not know
  return true;
}

void WorkerThread::Join() { running_ = false; }

#else

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

// The object outlives its thread (Join, at the latest in the destructor).
void* WorkerThread::Trampoline(void* self) {
  auto* w = static_cast<WorkerThread*>(self);
  w->entry_(w->arg_);
  return nullptr;
}

#if defined(__linux__)
namespace {

// The slice the waiting thread asks the scheduler for (the fair scheduler
// takes 0.1 ms to 100 ms; a thread keeps its share, in shorter turns). A
// worker inherits it: on a machine whose cores are all busy, a new worker
// with the default slice waits behind another process's turn of about 3 ms,
// with this one about 0.6 ms.
constexpr unsigned long long kWaiterSliceNs = 100'000;

struct SchedAttr {  // the kernel's struct sched_attr, first version
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
};

// Once per waiting thread; a kernel that knows no slices refuses or ignores it.
void AskShortSlice() {
  thread_local bool asked = false;
  if (asked) return;
  asked = true;
  SchedAttr a{};
  if (syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) != 0) return;
  if (a.sched_policy != SCHED_OTHER || a.sched_runtime <= kWaiterSliceNs) return;
  a.size = sizeof a;
  a.sched_flags = 0;
  a.sched_runtime = kWaiterSliceNs;
  syscall(SYS_sched_setattr, 0, &a, 0);
}

}  // namespace
#endif

bool WorkerThread::Start(Entry entry, void* arg) {
  Join();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kStackBytes);
  entry_ = entry;
  arg_ = arg;
#if defined(__linux__)
  AskShortSlice();
  // A new thread is placed on an idle core if the scheduler finds one; on a
  // loaded machine that search and the wait for a core cost milliseconds.
  // The caller spins (yielding) until the work is done, so its own core is
  // the one the worker can have at once. The worker inherits the caller's
  // cores at its creation, so the caller narrows its own for that moment:
  // an affinity in the attributes would start the worker held and move it
  // afterwards, a third more of the start-up.
  cpu_set_t own;
  const int cpu = sched_getcpu();
  bool narrowed = false;
  if (cpu >= 0 && cpu < CPU_SETSIZE && sched_getaffinity(0, sizeof own, &own) == 0 && CPU_COUNT(&own) > 1) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    narrowed = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  pthread_t t;
  int rc = pthread_create(&t, &attr, &Trampoline, this);
  if (narrowed) sched_setaffinity(0, sizeof own, &own);
#else
  pthread_t t;
  int rc = pthread_create(&t, &attr, &Trampoline, this);
#endif
  if (rc != 0) {
    // Stack refused (a restricted container): try the defaults.
    rc = pthread_create(&t, nullptr, &Trampoline, this);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  handle_ = 0;
  std::memcpy(&handle_, &t, sizeof t);
  running_ = true;
  return true;
}

void WorkerThread::Join() {
  if (!running_) return;
  pthread_t t;
  std::memcpy(&t, &handle_, sizeof t);
  pthread_join(t, nullptr);
  running_ = false;
}

#endif

}  // namespace motos

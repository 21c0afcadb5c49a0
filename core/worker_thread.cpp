#include "core/worker_thread.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define MOTOS_WORKER_INLINE 1
#else
#include <pthread.h>
#include <sched.h>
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

bool WorkerThread::Start(Entry entry, void* arg) {
  Join();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kStackBytes);
#if defined(__linux__)
  // A new thread is placed on an idle core if the scheduler finds one; on a
  // loaded machine that search and the wait for a core cost milliseconds.
  // The caller spins (yielding) until the work is done, so its own core is
  // the one the worker can have at once.
  const int cpu = sched_getcpu();
  if (cpu >= 0 && cpu < CPU_SETSIZE) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_attr_setaffinity_np(&attr, sizeof set, &set);
  }
#endif
  entry_ = entry;
  arg_ = arg;
  pthread_t t;
  int rc = pthread_create(&t, &attr, &Trampoline, this);
  if (rc != 0) {
    // Affinity or stack refused (a restricted container): try the defaults.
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

// The one thread a money job starts. Creating it is most of a job's cost, so
// it is made cheap: a small stack, and it starts on the core the caller is
// running on (the caller only waits for it, so that core is the one that is
// certain to be free for it). On Linux the calling thread asks the scheduler
// once for short turns, which its workers inherit, so a worker is not kept
// waiting behind other processes' long turns on a busy machine. Where the
// build has no threads, Start runs the work on the calling thread before it
// returns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace motos {

class WorkerThread {
 public:
  using Entry = void (*)(void* arg);

  WorkerThread() = default;
  ~WorkerThread() { Join(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs entry(arg) on a new thread. Returns false when no thread could be
  // made; the work has then not run.
  bool Start(Entry entry, void* arg);
  bool joinable() const { return running_; }
  void Join();

  // Stack of a worker: the money rules keep little on the stack.
  static constexpr std::size_t kStackBytes = 128 * 1024;

 private:
  static void* Trampoline(void* self);
  Entry entry_ = nullptr;
  void* arg_ = nullptr;
  std::uintptr_t handle_ = 0;  // the platform's thread id
  bool running_ = false;
};

}  // namespace motos

// Routines: timed sequences written as C++20 coroutines.
//
//   Routine Blink() { co_await WaitSeconds(0.5); ...; co_await Other(); }
//   behaviour->StartRoutine(Blink());
//
// A routine runs at once until its first wait, then resumes between frames on
// the main thread. It belongs to a behaviour and stops when that behaviour's
// element is removed. Awaiting another Routine runs it to its end first.
#pragma once
#include "platform/std_compat.h"
#include <functional>
#include <memory>
#include <vector>

namespace motos {

class Component;
struct RoutineTask;

enum class WaitKind { None, GameTime, RealTime, NextFrame, EndOfFrame, Until };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double until = 0;         // game or real time
  long long frame = 0;      // the frame in which the wait began
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

  // co_await on a Routine: run the child to its end, then continue.
  bool await_ready() const noexcept { return !h_; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// One started routine: a stack of nested coroutines and what the top one waits for.
struct RoutineTask {
  Component* owner = nullptr;
  unsigned long long serial = 0;  // names it for Engine::StopRoutine
  std::vector<Routine::Handle> stack;
  RoutineWait wait;
  bool done = false;
  bool stopped = false;
  ~RoutineTask();
};

struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

// Waits in game time (stops while the time scale is 0).
WaitAwaiter WaitSeconds(double seconds);
// Waits in real time (goes on while the game is paused).
WaitAwaiter WaitRealtime(double seconds);
WaitAwaiter NextFrame();
WaitAwaiter EndOfFrame();
WaitAwaiter WaitUntil(std::function<bool()> predicate);

}  // namespace motos

/*
 * Runs nested coroutines as one task by keeping their frames on the task's stack. Awaiting a
 * Routine pushes the child and jumps into it; when the child ends, its frame is freed and the
 * parent resumes. Awaiting a wait stores it in the task and gives control back to whoever resumed
 * the coroutine.
 */
#include "platform/routine.h"

#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace motos {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  // Read before h.destroy(), since the promise lives in the frame that is freed there.
  RoutineTask* task = h.promise().task;
  if (!task) return std::noop_coroutine();
  // This coroutine is the top of its task's stack: pop it, free it, resume the parent.
  if (!task->stack.empty() && task->stack.back() == h) task->stack.pop_back();
  h.destroy();
  if (task->stack.empty()) {
    task->done = true;
    return std::noop_coroutine();
  }
  return task->stack.back();
}

// The exception ends here: the coroutine goes on to its final suspend, so an awaiting parent
// resumes as if the child had finished.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log("routine failed");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
  RoutineTask* task = parent.promise().task;
  // The handle is taken out of the Routine, so its destructor does not free a frame the task's
  // stack now owns.
  Handle child = Release();
  child.promise().task = task;
  if (task) task->stack.push_back(child);
  return child;
}

RoutineTask::~RoutineTask() {
  // Frames are freed from the innermost out.
  while (!stack.empty()) {
    auto h = stack.back();
    stack.pop_back();
    h.destroy();
  }
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  if (RoutineTask* t = h.promise().task) t->wait = wait;
}

static RoutineWait MakeWait(WaitKind k, double until) {
  RoutineWait w;
  w.kind = k;
  w.until = until;
  w.frame = Engine::Exists() ? Engine::Get().clock().frame : 0;
  return w;
}

// The deadline is fixed at the call, not at co_await: called at time 10, WaitSeconds(0.5) ends at
// 10.5.
WaitAwaiter WaitSeconds(double s) { return {MakeWait(WaitKind::GameTime, Time().time + s)}; }
WaitAwaiter WaitRealtime(double s) { return {MakeWait(WaitKind::RealTime, Time().realtime + s)}; }
WaitAwaiter NextFrame() { return {MakeWait(WaitKind::NextFrame, 0)}; }
WaitAwaiter EndOfFrame() { return {MakeWait(WaitKind::EndOfFrame, 0)}; }
WaitAwaiter WaitUntil(std::function<bool()> p) {
  RoutineWait w = MakeWait(WaitKind::Until, 0);
  w.predicate = std::move(p);
  return {w};
}

}  // namespace motos

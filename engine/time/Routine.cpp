/*
 * Turns what a routine awaits into the RoutineWait record in its promise. Each await_transform
 * notes the kind of wait and its condition, then suspends; the scheduler later reads the record
 * and decides when to resume. Deadlines are absolute, counted from the clocks at the co_await, so
 * a current engine is required.
 */
#include "engine/time/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qe {

// Returning normally lets the coroutine go on to its final suspend, so an exception ends just this
// routine.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed");
  }
}

static const Engine::Clocks& Clocks() { return Engine::Current()->clocks(); }

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait.kind = WaitKind::GameTime;
  wait.resumeAt = SaturatingAdd(Clocks().game, SecondsToNanos(w.seconds));
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait.kind = WaitKind::RealTime;
  wait.resumeAt = SaturatingAdd(Clocks().real, SecondsToNanos(w.seconds));
  return {};
}
std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait.kind = WaitKind::Frame;
  // Awaited during frame 7, it resumes in frame 8; awaited outside a frame with the counter at 7,
  // in frame 7.
  wait.frame = Clocks().inFrame ? Clocks().frame + 1 : Clocks().frame;  // the index of the frame to resume in
  return {};
}
std::suspend_always Routine::promise_type::await_transform(NextFixedStep) {
  wait.kind = WaitKind::FixedStep;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait.kind = WaitKind::Until;
  wait.until = std::move(w.done);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(Routine child) {
  // The child runs here up to its first wait. If it already ended, its record is gone, which the
  // scheduler takes as finished.
  const RoutineId id = Engine::Current()->StartRoutine(owner, std::move(child));
  wait.kind = WaitKind::Child;
  wait.child = id.id;
  return {};
}

}  // namespace qe

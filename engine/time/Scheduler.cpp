/*
 * Runs coroutines and delayed calls against the engine's clocks. Start appends a record and
 * resumes the coroutine at once; RunRoutines later resumes, in start order, those whose wait is
 * over, and RunInvokes calls the functions that are due. Stopping and cancelling only set flags,
 * because they may be called from the very routine or function concerned; the runs drop flagged
 * records at their end. Routines and functions can also add records, so code that has called out
 * reaches its record by index again. The Engine and Component methods at the end forward to the
 * scheduler.
 */
#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qe {

RoutineScheduler::~RoutineScheduler() { Clear(); }

// A record holds a bare coroutine handle and does not free it, so the frame must be destroyed
// before the record goes.
void RoutineScheduler::Clear() {
  for (auto& r : routines_)
    if (r.h) r.h.destroy();
  routines_.clear();
  invokes_.clear();
}

// Takes over the coroutine and destroys it if the owner cannot run it. The id is returned even
// when the routine ended during its first run; Find then no longer knows it, and stopping it does
// nothing.
RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
  auto h = routine.Release();
  if (!h) return {};
  GameObject* go = owner ? owner->gameObject() : nullptr;
  if (!go || !go->activeInHierarchy() || owner->isDestroyed()) {
    Log::Warn("Coroutine couldn't be started because the game object '" + (go ? go->name : std::string("?")) +
              "' is inactive");
    h.destroy();
    return {};
  }
  RoutineRec r;
  r.id = nextRoutineId_++;
  r.owner = owner->handle();
  r.component = owner;
  r.object = go;
  // Lets RunRoutines notice an object that was switched off and on again between two passes: a
  // count of 3 here and 4 there ends the routine although the object is active.
  r.deactivations = go->deactivationCount();
  r.h = h;
  routines_.push_back(r);
  const uint64_t id = r.id;
  // Runs at once up to its first wait.
  const size_t index = routines_.size() - 1;
  if (!Resume(index)) {
    // Only routines it started itself come after it: the erase moves just those.
    if (routines_[index].h) routines_[index].h.destroy();
    routines_.erase(routines_.begin() + std::ptrdiff_t(index));
  }
  return RoutineId{id};
}

// The binary search needs routines_ sorted by id. Ids grow, new records go to the back and
// removals keep the order.
RoutineScheduler::RoutineRec* RoutineScheduler::Find(uint64_t id) {
  auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                             [](const RoutineRec& r, uint64_t v) { return r.id < v; });
  return it != routines_.end() && it->id == id ? &*it : nullptr;
}

// Returns false when the routine has ended or was stopped while it ran; the caller then has to
// drop it. The running flag keeps a nested pass from resuming or destroying the frame in the
// meantime.
bool RoutineScheduler::Resume(size_t index) {
  auto h = routines_[index].h;
  routines_[index].running = true;
  // Must come before resume(), during which the next co_await fills in the new wait.
  h.promise().wait = {};
  h.resume();
  RoutineRec& r = routines_[index];  // the vector may have grown meanwhile
  r.running = false;
  return !(h.done() || r.stopped);
}

// Only flags the record, since a routine may stop itself and a coroutine must not be destroyed
// while it is executing.
void RoutineScheduler::Stop(RoutineId id) {
  if (RoutineRec* r = Find(id.id)) r->stopped = true;
}

void RoutineScheduler::StopAll(Component* owner) {
  for (auto& r : routines_)
    if (r.owner == owner->handle()) r.stopped = true;
}

size_t RoutineScheduler::live() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r.stopped) ++n;
  return n;
}

// With fixedStep set, only FixedStep waits are served; otherwise all the other kinds.
void RoutineScheduler::RunRoutines(bool fixedStep) {
  const Engine::Clocks& clocks = engine_.clocks();
  // Taken once: a routine started during this pass has already run up to its first wait and gets
  // its next turn in a later pass.
  const size_t n = routines_.size();
  // A long list waits on memory: ask for the owners and the frame some records ahead.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    if (i + kAhead < routines_.size()) {
      const RoutineRec& a = routines_[i + kAhead];
      __builtin_prefetch(a.component);
      __builtin_prefetch(a.object);
      __builtin_prefetch(a.h.address());
    }
    RoutineRec& r = routines_[i];
    if (r.stopped || r.running) continue;
    const GameObject* go = r.object;
    if (r.component->isDestroyed() || !go->activeInHierarchy() || go->deactivationCount() != r.deactivations) {
      r.stopped = true;
      continue;
    }
    // The wait lives in the coroutine frame, so w stays valid if until() starts a routine and
    // routines_ grows. r may not, so the code after the switch uses the index.
    const RoutineWait& w = r.h.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitKind::None: ready = !fixedStep; break;
      case WaitKind::GameTime: ready = !fixedStep && clocks.game >= w.resumeAt; break;
      case WaitKind::RealTime: ready = !fixedStep && clocks.real >= w.resumeAt; break;
      case WaitKind::Frame: ready = !fixedStep && clocks.frame >= w.frame; break;
      case WaitKind::FixedStep: ready = fixedStep; break;
      case WaitKind::Until: ready = !fixedStep && (!w.until || w.until()); break;
      case WaitKind::Child: {
        // An awaited child starts after its parent and so stands behind it in the list. When the
        // child ends by itself, the parent has already been passed over and resumes one pass
        // later.
        const RoutineRec* child = Find(w.child);
        ready = !fixedStep && (!child || child->stopped);
        break;
      }
    }
    if (!ready) continue;
    if (!Resume(i)) routines_[i].stopped = true;
  }
  // Drop finished routines, keeping start order.
  for (auto& r : routines_)
    if (r.stopped && !r.running && r.h) {
      // A stopped routine that is still running keeps its frame until a later pass.
      r.h.destroy();
      r.h = {};
    }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineRec& r) { return !r.h; }),
                  routines_.end());
}

// RunRoutines follows the bare component and object pointers, so this has to run after owners are
// freed and before the next pass.
void RoutineScheduler::DropFreedOwners() {
  for (auto& r : routines_)
    if (r.h && !engine_.ResolveComponent(r.owner)) {
      r.h.destroy();
      r.h = {};
    }
  std::erase_if(routines_, [](const RoutineRec& r) { return !r.h; });
}

void RoutineScheduler::Invoke(Component* owner, double seconds, bool realtime, std::function<void()> fn) {
  const Engine::Clocks& clocks = engine_.clocks();
  InvokeRec r;
  r.owner = owner ? owner->handle() : Handle{};
  r.realtime = realtime;
  r.at = SaturatingAdd(realtime ? clocks.real : clocks.game, SecondsToNanos(seconds));
  r.fn = std::move(fn);
  invokes_.push_back(std::move(r));
}

void RoutineScheduler::CancelInvokes(Component* owner) {
  for (auto& r : invokes_)
    if (r.owner == owner->handle()) r.dead = true;
}

void RoutineScheduler::RunInvokes() {
  const Engine::Clocks& clocks = engine_.clocks();
  // Calls added by fn() below wait for a later run even with a delay of 0, so a function that
  // invokes itself again cannot loop here forever.
  const size_t n = invokes_.size();
  for (size_t i = 0; i < n && i < invokes_.size(); ++i) {
    if (invokes_[i].dead) continue;
    Component* c = engine_.ResolveComponent(invokes_[i].owner);
    // Only a destroyed or freed owner cancels the call; unlike routines, calls of an inactive
    // owner still run.
    if (!c || c->isDestroyed()) {
      invokes_[i].dead = true;
      continue;
    }
    const int64_t now = invokes_[i].realtime ? clocks.real : clocks.game;
    if (now < invokes_[i].at) continue;
    // Marked dead and moved out before the call: fn may add calls and so relocate the records, and
    // a nested run must not call it a second time.
    invokes_[i].dead = true;
    auto fn = std::move(invokes_[i].fn);
    fn();
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeRec& r) { return r.dead; }),
                 invokes_.end());
}

// ---- The engine's and components' faces of the scheduler ----------------------------------

RoutineId Engine::StartRoutine(Component* owner, Routine routine) { return scheduler_->Start(owner, std::move(routine)); }
void Engine::StopRoutine(RoutineId id) { scheduler_->Stop(id); }
void Engine::StopRoutines(Component* owner) { scheduler_->StopAll(owner); }
size_t Engine::liveRoutines() const { return scheduler_->live(); }
void Engine::DropRoutinesOfFreed() { scheduler_->DropFreedOwners(); }
void Engine::Invoke(Component* owner, double seconds, bool realtime, std::function<void()> fn) {
  scheduler_->Invoke(owner, seconds, realtime, std::move(fn));
}
void Engine::CancelInvokes(Component* owner) { scheduler_->CancelInvokes(owner); }

// Without a current engine the routine is destroyed unstarted along with the parameter, and an
// empty id comes back.
RoutineId Component::StartCoroutine(Routine routine) {
  Engine* e = Engine::Current();
  return e ? e->StartRoutine(this, std::move(routine)) : RoutineId{};
}
void Component::StopCoroutine(RoutineId id) {
  if (Engine* e = Engine::Current()) e->StopRoutine(id);
}
void Component::StopAllCoroutines() {
  if (Engine* e = Engine::Current()) e->StopRoutines(this);
}
void Component::Invoke(double seconds, std::function<void()> fn) {
  if (Engine* e = Engine::Current()) e->Invoke(this, seconds, false, std::move(fn));
}
void Component::InvokeRealtime(double seconds, std::function<void()> fn) {
  if (Engine* e = Engine::Current()) e->Invoke(this, seconds, true, std::move(fn));
}
// Cancels this component's pending calls on both clocks, game time and real time.
void Component::CancelInvoke() {
  if (Engine* e = Engine::Current()) e->CancelInvokes(this);
}

}  // namespace qe

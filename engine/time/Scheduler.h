#pragma once
// The routines and delayed calls of one engine, kept in start order (the engine owns one and
// runs it at fixed points of the frame; game code uses Component::StartCoroutine and Invoke).
//
// Invariants: records are in id order (ids grow and removal keeps order), so a look-up by id
// is a binary search and a resume finds its record again by index, never by a scan; a record
// names the component that started it (handle and pointer) and that component's object; the
// pointers stay good because the end-of-frame destroy phase drops the records of every
// component it frees (DropFreedOwners); a routine whose owner was destroyed, went inactive or
// was deactivated since it started is stopped and never resumed; a stopped record is freed
// only when it is not running, so stopping a routine from inside its own body only marks it.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/time/Routine.h"

namespace qe {

class Engine;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(Engine& engine) : engine_(engine) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs at once up to its first wait; refused (a log line) while the owner's object is inactive.
  RoutineId Start(Component* owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(Component* owner);
  size_t live() const;
  // Resumes every routine whose wait is over: the fixed-step pass resumes only NextFixedStep waits.
  void RunRoutines(bool fixedStep);

  void Invoke(Component* owner, double seconds, bool realtime, std::function<void()> fn);
  void CancelInvokes(Component* owner);
  void RunInvokes();

  // The destroy phase freed components: their routines end here, before anything could
  // follow a record's pointers to freed memory.
  void DropFreedOwners();

  // Shutdown: frees every waiting routine's frame (it would leak otherwise).
  void Clear();

 private:
  // Under a cache line: what the per-frame check reads before it touches the routine's frame.
  struct RoutineRec {
    uint64_t id = 0;
    Handle owner;                    // the component that started it
    Component* component = nullptr;  // the same component
    GameObject* object = nullptr;    // its object
    uint32_t deactivations = 0;
    std::coroutine_handle<Routine::promise_type> h;
    bool running = false;
    bool stopped = false;
  };
  struct InvokeRec {
    Handle owner;
    int64_t at = 0;
    bool realtime = false;
    std::function<void()> fn;
    bool dead = false;
  };
  // Resumes the record at `index` once; false when the routine is over (finished or stopped).
  // Routines started inside are appended, so the record is still at `index` afterwards.
  bool Resume(size_t index);
  RoutineRec* Find(uint64_t id);

  Engine& engine_;
  std::vector<RoutineRec> routines_;
  uint64_t nextRoutineId_ = 1;
  std::vector<InvokeRec> invokes_;
};

}  // namespace qe

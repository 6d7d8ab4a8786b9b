#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   qe::Routine CheckLoaded(qe::AsyncOperation op) {   // parameters by value!
//     co_await qe::WaitForSecondsRealtime(0.1);
//     ...
//   }
//   StartCoroutine(CheckLoaded(op));
//
// Only member functions of components can be routines (the promise is built from the owner).
// A routine runs at once up to its first wait and ends with its owner (destroyed or inactive).
#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Pool.h"

namespace qe {

struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
};
struct WaitForSecondsRealtime {
  double seconds;
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
};
struct NextFrame {};
struct NextFixedStep {};
struct WaitUntil {
  std::function<bool()> done;
  explicit WaitUntil(std::function<bool()> f) : done(std::move(f)) {}
};

enum class WaitKind : uint8_t { None, GameTime, RealTime, Frame, FixedStep, Until, Child };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  int64_t resumeAt = 0;  // nanoseconds of game or real time
  int64_t frame = 0;     // the frame after which a NextFrame wait is over
  std::function<bool()> until;
  uint64_t child = 0;  // routine id of an awaited nested routine
};

class Routine {
 public:
  struct promise_type {
    template <class Owner, class... Args>
      requires std::is_base_of_v<Component, std::remove_cvref_t<Owner>>
    explicit promise_type(Owner& owner, Args&&...) : owner(&owner) {}

    // Frames come from the engine's pools, in start order next to each other.
    static void* operator new(std::size_t size) { return pool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::Free(p, size); }

    Component* owner;
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(NextFixedStep);
    std::suspend_always await_transform(WaitUntil w);
    // Runs the nested routine (same owner) and resumes when it has ended.
    std::suspend_always await_transform(Routine child);
  };

  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

}  // namespace qe

// The engine's assembly: it builds the parts every module gives (scene loader, scheduler,
// tweens, store, clock) and runs the frame loop over them, so it sits above all of them.
#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Scheduler.h"
#include "engine/time/Time.h"
#include "engine/time/TweenState.h"
#include "engine/time/WallClock.h"

namespace qe {

// ---- Construction ---------------------------------------------------------------------------

Engine::Engine(EngineOptions options) : Engine(std::move(options), nullptr, nullptr) {}
Engine::Engine(EngineOptions options, std::unique_ptr<KeyValueStore> store)
    : Engine(std::move(options), std::move(store), nullptr) {}
// The other constructors end up here. A null store or clock means the engine picks its own: an
// in-memory store if there is no save folder, and a manual clock in deterministic mode.
Engine::Engine(EngineOptions options, std::unique_ptr<KeyValueStore> store, std::unique_ptr<WallClock> clock)
    : options_(std::move(options)), store_(std::move(store)), clock_(std::move(clock)) {
  if (!store_) store_ = options_.saveDir.empty() ? MakeMemoryStore() : OpenSqliteStore(options_.saveDir);
  if (!clock_) {
    if (options_.deterministic) {
      auto manual = std::make_unique<ManualWallClock>();
      // A plain pointer into clock_, which owns the clock. Step moves the wall clock only when
      // this is set, so a manual clock passed in by the caller is driven too.
      manualClock_ = manual.get();
      clock_ = std::move(manual);
    } else {
      clock_ = std::make_unique<SystemWallClock>();
    }
  } else {
    manualClock_ = dynamic_cast<ManualWallClock*>(clock_.get());
  }
  loader_ = std::make_unique<SceneLoader>(*this, options_.assetsDir);
  scheduler_ = std::make_unique<RoutineScheduler>(*this);
  tweens_ = std::make_unique<TweenState>();
  objects_.push_back({});  // index 0 is never used
  components_.push_back({});
  // Engines can nest: the destructor hands current_ back to the engine that was current before
  // this one.
  previous_ = current_;
  current_ = this;
  PlayerPrefs::Bind(store_.get());
  Clock::Bind(clock_.get());
  keptScene_ = NewScene("DontDestroyOnLoad");
  // This scene comes from no file, so nothing else would mark it as loaded.
  FindSceneRec(keptScene_)->kept = true;
  FindSceneRec(keptScene_)->loaded = true;
}

Engine::~Engine() {
  ShutdownAll();
  if (current_ == this) current_ = previous_;
  // The global facades hold plain pointers, so they must leave this engine's store and clock
  // before the members are freed.
  PlayerPrefs::Bind(current_ ? &current_->store() : nullptr);
  Clock::Bind(current_ ? &current_->clock() : nullptr);
}

// Workers are waited for first, so none is still loading while objects go away. Quit hooks run
// before the save so that the values they write are in it.
void Engine::ShutdownAll() {
  loader_->WaitForWorkers();
  for (size_t i = 1; i < components_.size(); ++i)
    if (Component* c = components_[i].comp.get(); c && c->awoken_ && !c->destroyed_) c->OnApplicationQuit();
  store_->Save();
  // Destroy everything, roots first, in creation order.
  for (Handle h : std::vector<Handle>(creationOrder_))
    if (GameObject* go = ResolveObject(h); go && !go->parent()) {
      Deactivate(go);
      MarkDestroyed(go);
    }
  FlushDestroyed();
  loader_->AfterDestroys();
  for (auto& s : systems_) s.system->OnShutdown();
  systems_.clear();
  scheduler_->Clear();
  // Comes last, when no object or system is left to use these statics, so the next engine in this
  // process starts with them cleared.
  detail::ForEachType([](TypeInfo& t) {
    for (auto& clear : t.clearStatics) clear();
  });
}

// Saves up scaled time and spends it in whole steps. If the step were 20 ms, 16 ms frames would
// run none in the first frame and one in the second, leaving 12 ms. At time scale 0 nothing is
// added.
void Engine::RunFixedSteps() {
  clocks_.fixedAccumulator += clocks_.frameScaled;
  while (clocks_.fixedAccumulator >= kFixedStepNanos) {
    clocks_.fixedAccumulator -= kFixedStepNanos;
    clocks_.inFixedStep = true;
    RunHook(kHookFixedUpdate, &Component::FixedUpdate);
    // Indexed rather than a range loop, so a system added during a call doesn't invalidate the
    // iteration.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnFixedStep(kFixedStepNanos);
    scheduler_->RunRoutines(true);
    clocks_.inFixedStep = false;
  }
}

void Engine::RunTweens() { tweens_->Tick(clocks_.frameScaled, clocks_.frameReal); }

void Engine::RegisterAnimator(Handle animator) {
  // A handle is kept once, so no animator advances twice in a frame.
  if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end()) animators_.push_back(animator);
}

void Engine::RunAnimators() {
  // Animators registered during this loop wait for the next frame; the second bound covers a list
  // that shrinks.
  const size_t n = animators_.size();
  for (size_t i = 0; i < n && i < animators_.size(); ++i) {
    auto* a = static_cast<Animator*>(ResolveComponent(animators_[i]));
    if (!a || !a->isActiveAndEnabled()) continue;
    a->Advance(clocks_.frameScaled, clocks_.frameReal);
  }
}

// Runs one frame in a fixed order. The facades are bound again each time because another engine
// may have run in between.
void Engine::Frame(int64_t realDelta) {
  Engine* previous = current_;
  current_ = this;
  PlayerPrefs::Bind(store_.get());
  Clock::Bind(clock_.get());
  clocks_.inFrame = true;
  if (realDelta < 0) realDelta = 0;
  // A long stall counts as one frame of limited length, which also bounds the fixed steps that
  // follow.
  if (realDelta > kMaxFrameNanos) realDelta = kMaxFrameNanos;
  clocks_.frameReal = realDelta;
  // Adding 0.5 rounds to the nearest nanosecond: 16,666,667 at scale 0.5 gives 8,333,334.
  clocks_.frameScaled = static_cast<int64_t>(double(realDelta) * double(clocks_.timeScale) + 0.5);
  clocks_.real += clocks_.frameReal;
  clocks_.game += clocks_.frameScaled;

  std::vector<std::function<void()>> queue;
  {
    std::lock_guard<std::mutex> lock(mainQueueMutex_);
    // Taken under the lock but run outside it, so a queued function can queue another without a
    // deadlock; that one runs next frame.
    queue.swap(mainQueue_);
  }
  for (auto& fn : queue) fn();

  loader_->CompletePending();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnInput();
  RunStarts();
  RunHook(kHookUpdate, &Component::Update);
  RunFixedSteps();
  scheduler_->RunInvokes();
  RunDelayedDestroys();
  scheduler_->RunRoutines(false);
  RunTweens();
  // After updates and tweens, so a clip has the last word on a property they also write, and
  // LateUpdate sees the finished pose.
  RunAnimators();
  RunHook(kHookLateUpdate, &Component::LateUpdate);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnLateFrame(realDelta);
  RunHook(kHookRepaint, &Component::OnRepaint);
  FlushDestroyed();
  loader_->AfterDestroys();
  // Placed after the hooks and the destroys, so what they wrote to the store goes into this
  // frame's commit.
  store_->CommitFrame();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnCommit();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnDraw();
  ++clocks_.frame;
  clocks_.inFrame = false;
  current_ = previous ? previous : this;
}

void Engine::Step(int frames) {
  for (int i = 0; i < frames && !quit_; ++i) {
    if (manualClock_) {
      // Whole microseconds per frame, carrying the rest, so the wall clock keeps pace with game time.
      wallRemainderNanos_ += options_.frameNanos;
      // At 16,666,667 ns per frame the clock moves 16,666 us and keeps 667 ns; the next frame has
      // 16,667,334 ns and moves 16,667 us. It moves before Frame, so the frame reads the new time.
      manualClock_->Advance(wallRemainderNanos_ / 1000);
      wallRemainderNanos_ %= 1000;
    }
    Frame(options_.frameNanos);
  }
}

// Repeating the current value does nothing. Components and systems hear of a pause before the
// save, so anything they store in response is kept.
void Engine::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  for (size_t i = 1; i < components_.size(); ++i)
    if (Component* c = components_[i].comp.get(); c && c->awoken_ && !c->destroyed_) c->OnApplicationPause(paused);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnPause(paused);
  if (paused) store_->Save();
}

}  // namespace qe

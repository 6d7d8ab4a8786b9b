#pragma once
// The engine: owns every object and component, the scenes, the clocks, the store and the
// systems (physics, input, rendering, audio) and runs the frame loop in one fixed order:
//   main-thread queue -> scene loads/unloads completing -> input -> Start, Update ->
//   fixed steps (FixedUpdate, systems' step, routines waiting for a step) ->
//   delayed calls, routines, tweens -> animators -> LateUpdate -> systems' late frame ->
//   repaint -> deferred destroys -> store commit -> draw.
//
// This header is the base every module reaches the running engine through, so it names the
// other modules' types only by declaration. Where the work lives:
//   engine/core/Engine.cpp        objects, components, activation, finding, copies, destroys
//   engine/scene/SceneLoader.cpp  scene loads and unloads, prefab instances
//   engine/time/Scheduler.cpp     routines and delayed calls
//   engine/app/FrameLoop.cpp      construction, the frame loop, pause and shutdown
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Nanos.h"
#include "engine/core/Random.h"

namespace qe {

class KeyValueStore;
class ManualWallClock;
class Routine;
class RoutineScheduler;
class SceneLoader;
class SceneTemplate;
class TemplateCache;
class WallClock;

struct EngineOptions {
  std::string assetsDir = "assets";
  std::string saveDir;  // empty: memory store unless one is given
  // Deterministic: fixed frame length, manual wall clock moving with every frame, background
  // loads complete at a fixed frame, no sleeping.
  bool deterministic = false;
  uint64_t seed = 20261223;
  int64_t frameNanos = 16'666'667;  // the frame length of deterministic mode
};

// A module of the engine that takes part in the frame loop (physics, input, drawing, audio).
class System {
 public:
  virtual ~System() = default;
  virtual void OnInput() {}
  virtual void OnFixedStep(int64_t /*stepNanos*/) {}
  virtual void OnLateFrame(int64_t /*realDeltaNanos*/) {}
  virtual void OnDraw() {}
  virtual void OnCommit() {}  // right after the store's frame commit (files written with it)
  virtual void OnPause(bool /*paused*/) {}  // the app went to the background or came back
  // A scene's objects have all been destroyed (end of frame); drop what belongs to it.
  virtual void OnSceneUnloading(uint32_t /*sceneId*/) {}
  virtual void OnShutdown() {}
};

class Engine {
 public:
  // A null store is a memory store; a null clock is the system clock (manual when deterministic).
  explicit Engine(EngineOptions options);
  Engine(EngineOptions options, std::unique_ptr<KeyValueStore> store);
  Engine(EngineOptions options, std::unique_ptr<KeyValueStore> store, std::unique_ptr<WallClock> clock);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the current thread's game code talks to (the last one constructed, still alive).
  static Engine* Current() { return current_; }

  // One frame of `realDeltaNanos` (capped at 0.1 s).
  void Frame(int64_t realDeltaNanos);
  // Deterministic frames of options().frameNanos; the manual clock moves with them.
  void Step(int frames = 1);
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // Pause and resume notices of the platform; pausing saves the store.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  const EngineOptions& options() const { return options_; }
  KeyValueStore& store() { return *store_; }
  const WallClock& clock() const { return *clock_; }
  ManualWallClock* manualClock() { return manualClock_; }
  RandomStream& random(std::string_view stream);

  // Runs `fn` on the main thread at the start of the next frame (any thread may call).
  void PostToMainThread(std::function<void()> fn);

  template <class S>
  S* AddSystem(std::unique_ptr<S> system) {
    S* raw = system.get();
    systems_.push_back({std::type_index(typeid(S)), std::move(system)});
    return raw;
  }
  template <class S>
  S* GetSystem() const {
    for (auto& s : systems_)
      if (s.type == std::type_index(typeid(S))) return static_cast<S*>(s.system.get());
    return nullptr;
  }

  // ---- Objects (the free functions of GameObject.h call these) ----
  GameObject* ResolveObject(Handle h) const;
  Component* ResolveComponent(Handle h) const;
  GameObject* CreateObject(std::string name, GameObject* parent, uint32_t sceneId);
  Component* AddComponent(GameObject* go, const TypeInfo* type);
  void SetActive(GameObject* go, bool active);
  void SetEnabled(Component* c, bool enabled);
  void SetParent(GameObject* go, GameObject* parent, bool worldPositionStays);
  void Destroy(GameObject* go, float delay);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* go);
  GameObject* Instantiate(GameObject* original, const Vec2* pos, const float* rot, GameObject* parent);
  GameObject* InstantiatePrefab(std::string_view prefab, Vec2 pos, float rot, GameObject* parent);
  std::vector<Component*> FindObjectsOfType(const TypeInfo* type, bool includeInactive) const;
  GameObject* FindObject(std::string_view nameOrPath, bool includeInactive) const;
  std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
  // A component that overrides a hook, as the hook's list holds it: the pointers stay good
  // until the end-of-frame destroy phase, which takes freed components out of every list.
  struct HookEntry {
    Component* component;
    GameObject* object;  // the component's object
    Handle handle;       // the component
  };
  // Components that override a hook (kHookMouseDown, kHookCollision, ...) may be listed by systems.
  const std::vector<HookEntry>& HookList(Hook hook) const;
  // Every live object, in creation order (tools, tests, the renderer).
  std::vector<GameObject*> AllObjects(bool includeInactive) const;

  // ---- Scenes ----
  bool LoadScene(std::string_view name, LoadSceneMode mode);
  AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode);
  AsyncOperation UnloadSceneAsync(uint32_t sceneId);
  uint32_t FindScene(std::string_view name) const;  // 0 if none
  bool SceneValid(uint32_t id) const;
  bool SceneLoaded(uint32_t id) const;
  std::string SceneName(uint32_t id) const;
  std::vector<GameObject*> SceneRoots(uint32_t id) const;
  uint32_t activeScene() const { return activeScene_; }
  bool SetActiveScene(uint32_t id);
  std::vector<uint32_t> SceneIds() const;
  uint32_t keptAliveScene() const { return keptScene_; }
  const std::string& lastSceneError() const;
  TemplateCache& templates();

  // ---- Time ----
  struct Clocks {
    int64_t frameReal = 0;    // this frame's real delta
    int64_t frameScaled = 0;  // this frame's game delta
    int64_t real = 0;         // real time since boot
    int64_t game = 0;         // game time since boot
    int64_t fixedAccumulator = 0;
    int64_t frame = 0;        // frames completed
    float timeScale = 1;
    bool inFixedStep = false;
    bool inFrame = false;  // between Frame() calls `frame` is the index of the next frame
  };
  const Clocks& clocks() const { return clocks_; }
  void SetTimeScale(float s) { clocks_.timeScale = s < 0 ? 0 : s; }

  // ---- Routines, delayed calls ----
  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutines(Component* owner);
  void Invoke(Component* owner, double seconds, bool realtime, std::function<void()> fn);
  void CancelInvokes(Component* owner);
  size_t liveRoutines() const;

  // Tween and animator bookkeeping live in their modules; the engine only runs them.
  struct TweenState;
  TweenState& tweens() { return *tweens_; }
  void RegisterAnimator(Handle animator);

 private:
  struct ObjSlot {
    uint32_t gen = 0;
    std::unique_ptr<GameObject> obj;
  };
  struct CompSlot {
    uint32_t gen = 0;
    std::unique_ptr<Component> comp;
  };
  // A scene as the object world sees it: a named list of roots.
  struct SceneRec {
    uint32_t id = 0;
    std::string name;
    bool loaded = false;       // its objects exist
    bool unloading = false;    // out of look-ups, waiting for the end of frame
    bool kept = false;         // the kept-alive scene
    bool systemsTold = false;  // OnSceneUnloading sent
    std::vector<Handle> roots;
  };
  struct SystemRec {
    std::type_index type;
    std::unique_ptr<System> system;
  };
  friend class SceneLoader;       // scene loads create and wake objects
  friend class RoutineScheduler;  // routines and delayed calls run against the slot tables

  static int HookIndex(Hook h);
  uint32_t NewScene(std::string name);
  SceneRec* FindSceneRec(uint32_t id);
  const SceneRec* FindSceneRec(uint32_t id) const;
  void ActivateCreated(const std::vector<Handle>& created);
  void Activate(GameObject* go);
  void Deactivate(GameObject* go);
  void WakeComponent(Component* c);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void MarkDestroyed(GameObject* go);
  void RunStarts();
  void RunHook(Hook hook, void (Component::*fn)());
  void RunFixedSteps();
  void RunDelayedDestroys();
  void RunTweens();
  void RunAnimators();
  void RunRepaint();
  void FlushDestroyed();
  void FreeMarked();
  void DropRoutinesOfFreed();  // engine/time/Scheduler.cpp
  Handle AllocObject(std::unique_ptr<GameObject> obj);
  Handle AllocComponent(std::unique_ptr<Component> c);
  void AddToHookLists(Component* c);
  void RemoveFromRoots(GameObject* go);
  void ShutdownAll();

  EngineOptions options_;
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<WallClock> clock_;
  ManualWallClock* manualClock_ = nullptr;
  int64_t wallRemainderNanos_ = 0;
  std::vector<ObjSlot> objects_;
  std::vector<uint32_t> freeObjects_;
  std::vector<CompSlot> components_;
  std::vector<uint32_t> freeComponents_;
  std::vector<Handle> creationOrder_;  // objects, oldest first (pruned at destroy)
  std::vector<HookEntry> hookLists_[8];  // in the order components were added
  std::vector<Handle> pendingStart_;
  std::vector<Handle> animators_;
  std::vector<Handle> toFree_;     // objects whose memory goes at the end of the frame
  std::vector<Handle> compToFree_;
  struct DelayedDestroy {
    Handle object;
    int64_t at;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<std::unique_ptr<SceneRec>> scenes_;
  uint32_t nextSceneId_ = 1;
  uint32_t activeScene_ = 0;
  uint32_t keptScene_ = 0;
  std::unique_ptr<SceneLoader> loader_;
  std::unique_ptr<RoutineScheduler> scheduler_;
  std::unique_ptr<TweenState> tweens_;
  std::vector<SystemRec> systems_;
  std::vector<std::pair<std::string, RandomStream>> randomStreams_;
  std::mutex mainQueueMutex_;
  std::vector<std::function<void()>> mainQueue_;
  Clocks clocks_;
  bool quit_ = false;
  bool paused_ = false;
  Engine* previous_ = nullptr;
  static inline Engine* current_ = nullptr;
};

// Registers the engine's own component types, module by module (idempotent).
void RegisterEngineTypes();

}  // namespace qe

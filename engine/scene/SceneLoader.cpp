/*
 * Carries scene changes across frames through two lists, pending loads and pending unloads. Load
 * and LoadAsync register a scene record at once and queue the work, and Unload disables and marks
 * the objects and queues the rest. CompletePending later settles both lists: it drops emptied
 * scenes, then creates and wakes objects from ready templates. Between the two, AfterDestroys
 * tells the systems about scenes that have emptied. Scene records are handled on the main thread;
 * workers only compile templates.
 */
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qe {

SceneLoader::SceneLoader(Engine& engine, std::string assetsDir) : engine_(engine), templates_(std::move(assetsDir)) {}

// Workers hold a pointer to templates_, so they must finish before the members are destroyed.
SceneLoader::~SceneLoader() { WaitForWorkers(); }

void SceneLoader::WaitForWorkers() {
  for (auto& p : pendingLoads_)
    if (p->future.valid()) p->future.wait();
}

void SceneLoader::DropScene(uint32_t sceneId) {
  auto& scenes = engine_.scenes_;
  scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [&](auto& r) { return r->id == sceneId; }), scenes.end());
}

// The template is fetched before anything is unloaded, so a missing or faulty scene leaves the
// current ones untouched. The objects are created later by CompletePending.
bool SceneLoader::Load(std::string_view name, LoadSceneMode mode) {
  std::string error;
  auto t = templates_.Scene(name, &error);
  if (!t) {
    lastError_ = error;
    Log::Error("LoadScene " + std::string(name) + ": " + error);
    return false;
  }
  if (mode == LoadSceneMode::Single)
    for (uint32_t id : engine_.SceneIds()) Unload(id);
  auto p = std::make_unique<PendingLoad>();
  p->sceneId = engine_.NewScene(std::string(name));
  p->name = std::string(name);
  p->tmpl = std::move(t);
  // No caller sees this operation, but CompletePending writes to it for each load.
  p->op = std::make_shared<AsyncOperation::State>();
  if (mode == LoadSceneMode::Single) engine_.activeScene_ = p->sceneId;
  pendingLoads_.push_back(std::move(p));
  return true;
}

// Only the scene's existence is checked here. A file that fails to compile shows up in
// CompletePending, after a Single load has already begun its unloads.
AsyncOperation SceneLoader::LoadAsync(std::string_view name, LoadSceneMode mode) {
  auto p = std::make_unique<PendingLoad>();
  p->name = std::string(name);
  p->op = std::make_shared<AsyncOperation::State>();
  p->async = true;
  if (!templates_.SceneExists(name)) {
    lastError_ = std::string(name) + ": no such scene";
    Log::Error("LoadSceneAsync: " + lastError_);
    p->op->failed = true;
    p->op->done = true;
    return AsyncOperation(p->op);
  }
  if (mode == LoadSceneMode::Single)
    for (uint32_t id : engine_.SceneIds()) Unload(id);
  p->sceneId = engine_.NewScene(p->name);
  if (mode == LoadSceneMode::Single) engine_.activeScene_ = p->sceneId;
  TemplateCache* cache = &templates_;
  std::string n = p->name;
  if (engine_.options().deterministic) {
    // Same frame every run: parse now (may be on this thread), complete two frames later.
    p->readyFrame = engine_.clocks().frame + 2;
  }
  // The worker gets the cache and its own copy of the name, and touches no scene record.
  p->future = std::async(std::launch::async, [cache, n]() -> std::shared_ptr<const SceneTemplate> {
    std::string err;
    auto t = cache->Scene(n, &err);
    if (!t) Log::Error("LoadSceneAsync " + n + ": " + err);
    return t;
  });
  // Made before the move, because p is null afterwards.
  AsyncOperation op(p->op);
  pendingLoads_.push_back(std::move(p));
  return op;
}

// An unknown scene, the kept one or one already unloading gives an operation that is done and
// failed at once.
AsyncOperation SceneLoader::Unload(uint32_t sceneId) {
  auto state = std::make_shared<AsyncOperation::State>();
  Engine::SceneRec* s = engine_.FindSceneRec(sceneId);
  if (!s || s->kept || s->unloading) {
    state->done = true;
    state->failed = true;
    return AsyncOperation(state);
  }
  // Set before the objects are touched, so a second Unload of this scene reached from the calls
  // below stops at the check above.
  s->unloading = true;
  if (engine_.activeScene_ == sceneId) {
    // The first scene that is loaded and staying takes over. If there is none the id stays 0, and
    // the next scene to be created becomes active.
    engine_.activeScene_ = 0;
    for (auto& o : engine_.scenes_)
      if (!o->kept && !o->unloading && o->loaded) {
        engine_.activeScene_ = o->id;
        break;
      }
  }
  // A load still pending for this scene is dropped.
  for (auto& p : pendingLoads_)
    if (p->sceneId == sceneId) p->sceneId = 0;
  // The loop runs over a copy, so changes to the root list during the calls do not disturb it. All
  // roots are deactivated before the first is marked destroyed.
  for (Handle h : std::vector<Handle>(s->roots))
    if (GameObject* go = engine_.ResolveObject(h)) engine_.Deactivate(go);
  // Looked up again rather than trusting the pointer across the deactivations.
  s = engine_.FindSceneRec(sceneId);
  for (Handle h : std::vector<Handle>(s->roots))
    if (GameObject* go = engine_.ResolveObject(h)) engine_.MarkDestroyed(go);
  pendingUnloads_.push_back({sceneId, state});
  return AsyncOperation(state);
}

void SceneLoader::AfterDestroys() {
  // Scenes whose unload was asked for and whose objects are now gone (an empty scene too).
  for (auto& [id, op] : pendingUnloads_) {
    Engine::SceneRec* s = engine_.FindSceneRec(id);
    if (s && s->roots.empty() && !s->systemsTold) {
      // Keeps the systems from being told twice while the record waits for CompletePending.
      s->systemsTold = true;
      for (auto& sys : engine_.systems_) sys.system->OnSceneUnloading(id);
    }
  }
}

// Unloads are settled first, so a reload held back by the old scene of the same name can go ahead
// in this same call.
void SceneLoader::CompletePending() {
  // Unloads asked for in an earlier frame are done now.
  for (auto it = pendingUnloads_.begin(); it != pendingUnloads_.end();) {
    Engine::SceneRec* s = engine_.FindSceneRec(it->first);
    if (!s || s->roots.empty()) {
      it->second->done = true;
      it->second->progress = 1;
      DropScene(it->first);
      it = pendingUnloads_.erase(it);
    } else {
      ++it;
    }
  }
  for (size_t i = 0; i < pendingLoads_.size();) {
    PendingLoad& p = *pendingLoads_[i];
    if (p.sceneId == 0) {  // unloaded before it was created
      // The scene record is not dropped here, because its entry in pendingUnloads_ sees to that.
      if (p.future.valid()) p.future.wait();
      p.op->failed = true;
      p.op->done = true;
      // i stays put, since the next load has moved into this slot.
      pendingLoads_.erase(pendingLoads_.begin() + long(i));
      continue;
    }
    // A load waits while a scene of the same name is still being unloaded.
    bool blocked = false;
    for (auto& [id, op] : pendingUnloads_)
      if (engine_.SceneName(id) == p.name) blocked = true;
    // Skips loads that already have a template: synchronous ones, and background ones fetched in
    // an earlier frame but held back by their name.
    if (p.async && !p.tmpl) {
      if (engine_.options().deterministic) {
        // A load asked for in frame 10 is held until frame 12. The get then waits for the worker
        // if need be, so its speed does not change the frame.
        if (engine_.clocks().frame < p.readyFrame) blocked = true;
        else p.tmpl = p.future.get();
      } else if (p.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        // The zero wait above only polls, so a slow compile does not stall the frame.
        p.tmpl = p.future.get();
      } else {
        blocked = true;
      }
      if (!blocked && !p.tmpl) {
        // The worker has logged the reason. The record made by LoadAsync goes too, so no empty
        // scene stays behind.
        p.op->failed = true;
        p.op->done = true;
        DropScene(p.sceneId);
        if (engine_.activeScene_ == p.sceneId) engine_.activeScene_ = 0;
        pendingLoads_.erase(pendingLoads_.begin() + long(i));
        continue;
      }
    }
    if (blocked) {
      ++i;
      continue;
    }
    // Taken off the list before any object is created or woken, so loads queued meanwhile cannot
    // disturb this one.
    std::unique_ptr<PendingLoad> done = std::move(pendingLoads_[i]);
    pendingLoads_.erase(pendingLoads_.begin() + long(i));
    std::vector<Handle> created = InstantiateTemplate(engine_, *done->tmpl, done->sceneId, nullptr);
    Engine::SceneRec* s = engine_.FindSceneRec(done->sceneId);
    s->loaded = true;
    if (engine_.activeScene_ == 0) engine_.activeScene_ = done->sceneId;
    done->op->progress = 1;
    done->op->done = true;
    // Comes last, so objects waking up find their scene loaded and the operation done.
    engine_.ActivateCreated(created);
  }
}

GameObject* SceneLoader::InstantiatePrefab(std::string_view prefab, Vec2 pos, float rot, GameObject* parent) {
  std::string error;
  auto t = templates_.Prefab(prefab, &error);
  if (!t) {
    Log::Error(error);
    return nullptr;
  }
  // The parent's scene wins, then the active one, then the scene for kept objects.
  const uint32_t scene =
      parent ? parent->sceneId() : (engine_.activeScene_ ? engine_.activeScene_ : engine_.keptScene_);
  std::vector<Handle> created = InstantiateTemplate(engine_, *t, scene, parent);
  if (created.empty()) return nullptr;
  GameObject* root = engine_.ResolveObject(created.front());
  // Placed before activation, so the objects wake at their final position.
  root->transform.SetPositionAndRotation(pos, rot);
  engine_.ActivateCreated(created);
  return root;
}

// ---- The engine's face of the loader ------------------------------------------------------

bool Engine::LoadScene(std::string_view name, LoadSceneMode mode) { return loader_->Load(name, mode); }
AsyncOperation Engine::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  return loader_->LoadAsync(name, mode);
}
AsyncOperation Engine::UnloadSceneAsync(uint32_t sceneId) { return loader_->Unload(sceneId); }
GameObject* Engine::InstantiatePrefab(std::string_view prefab, Vec2 pos, float rot, GameObject* parent) {
  return loader_->InstantiatePrefab(prefab, pos, rot, parent);
}
// The text lives in the loader and stays after later successes until another failure replaces it.
const std::string& Engine::lastSceneError() const { return loader_->lastError(); }
TemplateCache& Engine::templates() { return loader_->templates(); }

}  // namespace qe

#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/TweenState.h"

namespace qe {

namespace {
Engine* g_current = nullptr;
std::atomic<uint32_t> g_generation{0};

uint32_t NextGeneration() {
  uint32_t g = ++g_generation;
  if (g == 0) g = ++g_generation;  // 0 is the null handle
  return g;
}

int HookIndex(Hook h) {
  int i = 0;
  for (uint32_t v = h; v > 1; v >>= 1) ++i;
  return i;
}
}  // namespace

// ---- Internal records -----------------------------------------------------------------------

struct Engine::SceneRec {
  uint32_t id = 0;
  std::string name;
  bool loaded = false;     // its objects exist
  bool unloading = false;  // out of look-ups, waiting for the end of frame
  bool kept = false;       // the kept-alive scene
  bool systemsTold = false;  // OnSceneUnloading sent
  std::vector<Handle> roots;
};

struct Engine::RoutineRec {
  uint64_t id = 0;
  Handle owner;     // component
  Handle ownerObj;  // its object
  uint32_t deactivations = 0;
  std::coroutine_handle<Routine::promise_type> h;
  bool running = false;
  bool stopped = false;
};

struct Engine::InvokeRec {
  Handle owner;
  int64_t at = 0;
  bool realtime = false;
  std::function<void()> fn;
  bool dead = false;
};

struct Engine::PendingLoad {
  uint32_t sceneId = 0;
  std::string name;
  std::shared_ptr<const SceneTemplate> tmpl;
  std::future<std::shared_ptr<const SceneTemplate>> future;
  std::string error;
  std::shared_ptr<AsyncOperation::State> op;
  int64_t readyFrame = 0;  // deterministic background loads complete at this frame
  bool async = false;
};

// ---- Construction ---------------------------------------------------------------------------

Engine::Engine(EngineOptions options, std::unique_ptr<KeyValueStore> store, std::unique_ptr<WallClock> clock)
    : options_(std::move(options)), store_(std::move(store)), clock_(std::move(clock)) {
  if (!store_) store_ = options_.saveDir.empty() ? MakeMemoryStore() : OpenSqliteStore(options_.saveDir);
  if (!clock_) {
    if (options_.deterministic) {
      auto manual = std::make_unique<ManualWallClock>();
      manualClock_ = manual.get();
      clock_ = std::move(manual);
    } else {
      clock_ = std::make_unique<SystemWallClock>();
    }
  } else {
    manualClock_ = dynamic_cast<ManualWallClock*>(clock_.get());
  }
  templates_ = std::make_unique<TemplateCache>(options_.assetsDir);
  tweens_ = std::make_unique<TweenState>();
  objects_.push_back({});  // index 0 is never used
  components_.push_back({});
  previous_ = g_current;
  g_current = this;
  PlayerPrefs::Bind(store_.get());
  Clock::Bind(clock_.get());
  keptScene_ = NewScene("DontDestroyOnLoad");
  FindSceneRec(keptScene_)->kept = true;
  FindSceneRec(keptScene_)->loaded = true;
}

Engine::~Engine() {
  ShutdownAll();
  if (g_current == this) g_current = previous_;
  PlayerPrefs::Bind(g_current ? &g_current->store() : nullptr);
  Clock::Bind(g_current ? &g_current->clock() : nullptr);
}

Engine* Engine::Current() { return g_current; }

void Engine::ShutdownAll() {
  for (auto& p : pendingLoads_)
    if (p->future.valid()) p->future.wait();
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
  for (auto& s : systems_) s.system->OnShutdown();
  systems_.clear();
  for (auto& r : routines_)
    if (r.h) r.h.destroy();  // a waiting routine's frame would leak otherwise
  routines_.clear();
  detail::ForEachType([](TypeInfo& t) {
    for (auto& clear : t.clearStatics) clear();
  });
}

RandomStream& Engine::random(std::string_view stream) {
  for (auto& [name, s] : randomStreams_)
    if (name == stream) return s;
  // FNV-1a of the name: stable across builds and machines.
  uint64_t h = 1469598103934665603ull;
  for (char ch : stream) h = (h ^ uint8_t(ch)) * 1099511628211ull;
  randomStreams_.emplace_back(std::string(stream), RandomStream(options_.seed ^ h));
  return randomStreams_.back().second;
}

void Engine::PostToMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mainQueueMutex_);
  mainQueue_.push_back(std::move(fn));
}

// ---- Slots ----------------------------------------------------------------------------------

Handle Engine::AllocObject(std::unique_ptr<GameObject> obj) {
  uint32_t index;
  if (!freeObjects_.empty()) {
    index = freeObjects_.back();
    freeObjects_.pop_back();
  } else {
    index = uint32_t(objects_.size());
    objects_.push_back({});
  }
  Handle h{index, NextGeneration()};
  objects_[index].gen = h.gen;
  obj->self_ = h;
  objects_[index].obj = std::move(obj);
  return h;
}

Handle Engine::AllocComponent(std::unique_ptr<Component> c) {
  uint32_t index;
  if (!freeComponents_.empty()) {
    index = freeComponents_.back();
    freeComponents_.pop_back();
  } else {
    index = uint32_t(components_.size());
    components_.push_back({});
  }
  Handle h{index, NextGeneration()};
  components_[index].gen = h.gen;
  c->self_ = h;
  components_[index].comp = std::move(c);
  return h;
}

GameObject* Engine::ResolveObject(Handle h) const {
  if (h.gen == 0 || h.index >= objects_.size()) return nullptr;
  const ObjSlot& s = objects_[h.index];
  return s.gen == h.gen ? s.obj.get() : nullptr;
}

Component* Engine::ResolveComponent(Handle h) const {
  if (h.gen == 0 || h.index >= components_.size()) return nullptr;
  const CompSlot& s = components_[h.index];
  return s.gen == h.gen ? s.comp.get() : nullptr;
}

// ---- Objects --------------------------------------------------------------------------------

GameObject* Engine::CreateObject(std::string name, GameObject* parent, uint32_t sceneId) {
  auto obj = std::unique_ptr<GameObject>(new GameObject());
  GameObject* go = obj.get();
  go->name = std::move(name);
  go->transform.owner_ = go;
  AllocObject(std::move(obj));
  creationOrder_.push_back(go->self_);
  if (parent) {
    go->parent_ = parent->self_;
    go->scene_ = parent->scene_;
    parent->children_.push_back(go->self_);
  } else {
    if (!SceneValid(sceneId)) sceneId = activeScene_ ? activeScene_ : keptScene_;
    go->scene_ = sceneId;
    if (SceneRec* s = FindSceneRec(sceneId)) s->roots.push_back(go->self_);
  }
  return go;
}

Component* Engine::AddComponent(GameObject* go, const TypeInfo* type) {
  if (!go || !type || !type->create) {
    Log::Error(std::string("AddComponent: ") + (type ? "type " + type->name + " cannot be created" : "unregistered type"));
    return nullptr;
  }
  std::unique_ptr<Component> c = type->create();
  Component* raw = c.get();
  raw->type_ = type;
  raw->owner_ = go->self_;
  AllocComponent(std::move(c));
  go->components_.push_back(raw->self_);
  AddToHookLists(raw);
  if (go->activeInHierarchy()) {
    WakeComponent(raw);
    if (go->activeInHierarchy() && raw->enabled_) EnableComponent(raw);
  }
  return raw;
}

void Engine::AddToHookLists(Component* c) {
  const uint32_t hooks = c->type_->hooks;
  for (int bit = 0; bit < 8; ++bit)
    if (hooks & (1u << bit)) hookLists_[bit].push_back(c->self_);
}

const std::vector<Handle>& Engine::HookList(Hook hook) const { return hookLists_[HookIndex(hook)]; }

void Engine::WakeComponent(Component* c) {
  if (c->awoken_ || c->destroyed_) return;
  c->awoken_ = true;
  c->Awake();
  if (!c->destroyed_) pendingStart_.push_back(c->self_);
}

void Engine::EnableComponent(Component* c) {
  if (c->enableDelivered_ || c->destroyed_ || !c->enabled_) return;
  c->enableDelivered_ = true;
  c->OnEnable();
}

void Engine::DisableComponent(Component* c) {
  if (!c->enableDelivered_) return;
  c->enableDelivered_ = false;
  c->OnDisable();
}

void Engine::SetEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  c->enabled_ = enabled;
  GameObject* go = c->gameObject();
  if (!go || !go->activeInHierarchy()) return;
  if (enabled) {
    WakeComponent(c);
    EnableComponent(c);
  } else {
    DisableComponent(c);
  }
}

void Engine::SetActive(GameObject* go, bool active) {
  if (!go || go->destroyed_ || go->activeSelf_ == active) return;
  go->activeSelf_ = active;
  const SceneRec* s = FindSceneRec(go->scene_);
  const bool sceneLive = s && s->loaded;
  if (!sceneLive) return;  // a loading scene activates itself when its objects are complete
  GameObject* p = go->parent();
  if (active)
    Activate(go);
  else if (!p || p->activeInHierarchy_)
    Deactivate(go);
}

// Turns on what is now active below (and including) `go`, depth-first: Awake and OnEnable
// per component, re-checking after every call because a hook may turn things off again.
void Engine::Activate(GameObject* go) {
  GameObject* p = go->parent();
  const bool parentActive = p ? p->activeInHierarchy_ && !p->destroyed_ : true;
  if (!go->activeSelf_ || !parentActive || go->destroyed_) return;
  if (go->activeInHierarchy_) return;  // already active: nothing changes below
  go->activeInHierarchy_ = true;
  const Handle self = go->self_;
  const size_t n = go->components_.size();
  for (size_t i = 0; i < n && i < go->components_.size(); ++i) {
    GameObject* g = ResolveObject(self);
    if (!g || !g->activeInHierarchy()) return;
    Component* c = ResolveComponent(g->components_[i]);
    if (!c || c->destroyed_) continue;
    WakeComponent(c);  // Awake even when disabled, as long as the object is active
    if (ResolveObject(self) && g->activeInHierarchy()) EnableComponent(c);
  }
  GameObject* g = ResolveObject(self);
  if (!g || !g->activeInHierarchy()) return;
  const std::vector<Handle> kids = g->children_;
  for (Handle k : kids) {
    GameObject* child = ResolveObject(k);
    if (!child || !g->activeInHierarchy()) continue;
    if (child->activeSelf_ && !child->activeInHierarchy_) Activate(child);
  }
}

void Engine::Deactivate(GameObject* go) {
  if (!go->activeInHierarchy_) return;
  go->activeInHierarchy_ = false;
  ++go->deactivations_;
  const Handle self = go->self_;
  const std::vector<Handle> comps = go->components_;
  for (Handle h : comps)
    if (Component* c = ResolveComponent(h)) DisableComponent(c);
  GameObject* g = ResolveObject(self);
  if (!g) return;
  const std::vector<Handle> kids = g->children_;
  for (Handle k : kids)
    if (GameObject* child = ResolveObject(k); child && child->activeInHierarchy_ && !g->activeInHierarchy_)
      Deactivate(child);
}

void Engine::RemoveFromRoots(GameObject* go) {
  if (SceneRec* s = FindSceneRec(go->scene_)) {
    auto it = std::find(s->roots.begin(), s->roots.end(), go->self_);
    if (it != s->roots.end()) s->roots.erase(it);
  }
}

void Engine::SetParent(GameObject* go, GameObject* parent, bool worldPositionStays) {
  if (!go || go == parent) return;
  for (GameObject* p = parent; p; p = p->parent())
    if (p == go) {
      Log::Error("SetParent: " + go->name + " cannot become a child of its own descendant");
      return;
    }
  const Vec2 wp = go->transform.position();
  const float wr = go->transform.rotation();
  const Vec2 ws = go->transform.lossyScale();
  if (GameObject* old = go->parent()) {
    auto it = std::find(old->children_.begin(), old->children_.end(), go->self_);
    if (it != old->children_.end()) old->children_.erase(it);
  } else {
    RemoveFromRoots(go);
  }
  go->parent_ = parent ? parent->self_ : Handle{};
  if (parent) {
    parent->children_.push_back(go->self_);
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      o->scene_ = parent->scene_;
      for (Handle k : o->children_)
        if (GameObject* c = ResolveObject(k)) stack.push_back(c);
    }
  } else if (SceneRec* s = FindSceneRec(go->scene_)) {
    s->roots.push_back(go->self_);
  }
  if (worldPositionStays) {
    go->transform.SetPositionAndRotation(wp, wr);
    const Vec2 ps = parent ? parent->transform.lossyScale() : Vec2{1, 1};
    go->transform.SetLocalScale({ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y});
  }
  const bool shouldBeActive = go->activeSelf_ && (!parent || parent->activeInHierarchy_);
  if (shouldBeActive && !go->activeInHierarchy_) Activate(go);
  else if (!shouldBeActive && go->activeInHierarchy_) Deactivate(go);
}

void Engine::MarkDestroyed(GameObject* go) {
  if (go->destroyed_) return;
  go->destroyed_ = true;
  toFree_.push_back(go->self_);
  for (Handle h : go->components_)
    if (Component* c = ResolveComponent(h)) c->destroyed_ = true;
  for (Handle k : go->children_)
    if (GameObject* child = ResolveObject(k)) MarkDestroyed(child);
}

void Engine::Destroy(GameObject* go, float delay) {
  if (!go || go->destroyed_) return;
  if (delay > 0) {
    delayedDestroys_.push_back({go->self_, clocks_.game + SecondsToNanos(delay)});
    return;
  }
  MarkDestroyed(go);
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  c->destroyed_ = true;
  compToFree_.push_back(c->self_);
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  if (go->parent()) {
    Log::Warn("DontDestroyOnLoad works on root objects only: " + go->name);
    return;
  }
  if (go->scene_ == keptScene_) return;
  RemoveFromRoots(go);
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->scene_ = keptScene_;
    for (Handle k : o->children_)
      if (GameObject* c = ResolveObject(k)) stack.push_back(c);
  }
  FindSceneRec(keptScene_)->roots.push_back(go->self_);
}

void Engine::FlushDestroyed() {
  // Delayed destroys whose time has come are marked by RunInvokes; here memory goes.
  if (!toFree_.empty() || !compToFree_.empty()) FreeMarked();
  // Scenes whose unload was asked for and whose objects are now gone (an empty scene too).
  for (auto& [id, op] : pendingUnloads_) {
    SceneRec* s = FindSceneRec(id);
    if (s && s->roots.empty() && !s->systemsTold) {
      s->systemsTold = true;
      for (auto& sys : systems_) sys.system->OnSceneUnloading(id);
    }
  }
}

void Engine::FreeMarked() {
  // Components destroyed on their own.
  std::vector<Handle> comps;
  comps.swap(compToFree_);
  for (Handle h : comps) {
    Component* c = ResolveComponent(h);
    if (!c) continue;
    DisableComponent(c);
    if (c->awoken_) c->OnDestroy();
    if (GameObject* go = c->gameObject()) {
      auto it = std::find(go->components_.begin(), go->components_.end(), h);
      if (it != go->components_.end()) go->components_.erase(it);
    }
    components_[h.index].comp.reset();
    components_[h.index].gen = 0;
    freeComponents_.push_back(h.index);
  }
  // Objects: OnDisable and OnDestroy for the whole batch first (they may still look at each
  // other), then free. Hooks may destroy more: loop until nothing is left.
  while (!toFree_.empty()) {
    std::vector<Handle> batch;
    batch.swap(toFree_);
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      go->activeInHierarchy_ = false;
      for (Handle ch : std::vector<Handle>(go->components_))
        if (Component* c = ResolveComponent(ch)) DisableComponent(c);
    }
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      for (Handle ch : std::vector<Handle>(go->components_))
        if (Component* c = ResolveComponent(ch); c && c->awoken_) {
          c->awoken_ = false;  // OnDestroy once
          c->OnDestroy();
        }
    }
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      if (GameObject* p = go->parent(); p && !p->destroyed_) {
        auto it = std::find(p->children_.begin(), p->children_.end(), h);
        if (it != p->children_.end()) p->children_.erase(it);
      } else if (!p) {
        RemoveFromRoots(go);
      }
    }
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      for (Handle ch : go->components_) {
        if (ch.index < components_.size() && components_[ch.index].gen == ch.gen) {
          components_[ch.index].comp.reset();
          components_[ch.index].gen = 0;
          freeComponents_.push_back(ch.index);
        }
      }
      objects_[h.index].obj.reset();
      objects_[h.index].gen = 0;
      freeObjects_.push_back(h.index);
    }
  }
  // Prune lists of handles that no longer resolve.
  auto deadObj = [this](Handle h) { return ResolveObject(h) == nullptr; };
  auto deadComp = [this](Handle h) { return ResolveComponent(h) == nullptr; };
  creationOrder_.erase(std::remove_if(creationOrder_.begin(), creationOrder_.end(), deadObj), creationOrder_.end());
  for (auto& list : hookLists_) list.erase(std::remove_if(list.begin(), list.end(), deadComp), list.end());
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), deadComp), pendingStart_.end());
  animators_.erase(std::remove_if(animators_.begin(), animators_.end(), deadComp), animators_.end());
}

// ---- Finding --------------------------------------------------------------------------------

std::vector<Component*> Engine::FindObjectsOfType(const TypeInfo* type, bool includeInactive) const {
  std::vector<Component*> out;
  if (!type) return out;
  for (Handle h : creationOrder_) {
    GameObject* go = ResolveObject(h);
    if (!go || go->destroyed_) continue;
    if (!includeInactive && !go->activeInHierarchy()) continue;
    const SceneRec* s = FindSceneRec(go->scene_);
    if (!s || s->unloading || (!s->loaded && !includeInactive)) continue;
    for (Handle ch : go->components_) {
      Component* c = ResolveComponent(ch);
      if (c && !c->destroyed_ && c->type_->IsA(type) && (includeInactive || c->enabled_)) out.push_back(c);
    }
  }
  return out;
}

GameObject* Engine::FindObject(std::string_view nameOrPath, bool includeInactive) const {
  const bool isPath = nameOrPath.find('/') != std::string_view::npos;
  for (const auto& s : scenes_) {
    if (s->unloading) continue;
    for (Handle r : s->roots) {
      GameObject* root = ResolveObject(r);
      if (!root || root->destroyed_) continue;
      if (isPath) {
        const size_t slash = nameOrPath.find('/');
        if (nameOrPath.substr(0, slash) != root->name) continue;
        GameObject* found = root->Find(nameOrPath.substr(slash + 1));
        if (found && (includeInactive || found->activeInHierarchy())) return found;
      }
    }
  }
  if (isPath) return nullptr;
  for (Handle h : creationOrder_) {
    GameObject* go = ResolveObject(h);
    if (!go || go->destroyed_ || go->name != nameOrPath) continue;
    const SceneRec* s = FindSceneRec(go->scene_);
    if (!s || s->unloading) continue;
    if (includeInactive || go->activeInHierarchy()) return go;
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (Handle h : creationOrder_)
    if (GameObject* go = ResolveObject(h); go && go->activeInHierarchy() && go->tag == tag) out.push_back(go);
  return out;
}

std::vector<GameObject*> Engine::AllObjects(bool includeInactive) const {
  std::vector<GameObject*> out;
  for (Handle h : creationOrder_)
    if (GameObject* go = ResolveObject(h); go && !go->destroyed_ && (includeInactive || go->activeInHierarchy()))
      out.push_back(go);
  return out;
}

// ---- Copies ---------------------------------------------------------------------------------

GameObject* Engine::Instantiate(GameObject* original, const Vec2* pos, const float* rot, GameObject* parent) {
  if (!original || original->destroyed_) return nullptr;
  std::vector<std::pair<GameObject*, GameObject*>> pairs;  // original -> copy, parents first
  std::function<GameObject*(GameObject*, GameObject*)> clone = [&](GameObject* src, GameObject* dstParent) {
    GameObject* dst = CreateObject(src->name, dstParent, dstParent ? dstParent->scene_ : activeScene_);
    dst->tag = src->tag;
    dst->layer = src->layer;
    dst->activeSelf_ = src->activeSelf_;
    dst->transform.pos_ = src->transform.pos_;
    dst->transform.rot_ = src->transform.rot_;
    dst->transform.scale_ = src->transform.scale_;
    pairs.push_back({src, dst});
    for (Handle k : src->children_)
      if (GameObject* c = ResolveObject(k); c && !c->destroyed_) clone(c, dst);
    return dst;
  };
  GameObject* root = clone(original, parent);
  root->activeSelf_ = original->activeSelf_;
  // Components with their authored fields copied.
  for (auto& [src, dst] : pairs) {
    for (Handle ch : src->components_) {
      Component* sc = ResolveComponent(ch);
      if (!sc || sc->destroyed_ || !sc->type_->create) continue;
      std::unique_ptr<Component> c = sc->type_->create();
      Component* raw = c.get();
      raw->type_ = sc->type_;
      raw->owner_ = dst->self_;
      raw->enabled_ = sc->enabled_;
      AllocComponent(std::move(c));
      dst->components_.push_back(raw->self_);
      for (const FieldInfo& f : sc->type_->fields)
        if (f.address) f.ops->copy(f.address(raw), f.address(sc));
      AddToHookLists(raw);
    }
  }
  // References into the copied tree point into the copy.
  auto mapObj = [&](Handle h) {
    for (auto& [s, d] : pairs)
      if (s->self_ == h) return d->self_;
    return h;
  };
  for (auto& [src, dst] : pairs)
    for (Handle ch : dst->components_) {
      Component* c = ResolveComponent(ch);
      for (const FieldInfo& f : c->type_->fields)
        if (f.address) f.ops->remap(f.address(c), mapObj);
    }
  if (pos || rot) {
    root->transform.SetPositionAndRotation(pos ? *pos : root->transform.position(),
                                           rot ? *rot : root->transform.rotation());
  }
  Activate(root);
  return root;
}

Handle detail::RemapComponent(Handle component, const HandleMap& objectMap) {
  Engine* e = Engine::Current();
  Component* c = e ? e->ResolveComponent(component) : nullptr;
  if (!c) return component;
  GameObject* go = c->gameObject();
  if (!go) return component;
  const Handle mapped = objectMap(go->handle());
  if (mapped == go->handle()) return component;
  GameObject* copy = e->ResolveObject(mapped);
  if (!copy) return component;
  const auto& comps = go->components();
  for (size_t i = 0; i < comps.size(); ++i)
    if (comps[i] == component) return i < copy->components().size() ? copy->components()[i] : Handle{};
  return component;
}

GameObject* Engine::InstantiatePrefab(std::string_view prefab, Vec2 pos, float rot, GameObject* parent) {
  std::string error;
  auto t = templates_->Prefab(prefab, &error);
  if (!t) {
    Log::Error(error);
    return nullptr;
  }
  const uint32_t scene = parent ? parent->scene_ : (activeScene_ ? activeScene_ : keptScene_);
  std::vector<Handle> created = InstantiateTemplate(*this, *t, scene, parent);
  if (created.empty()) return nullptr;
  GameObject* root = ResolveObject(created.front());
  root->transform.SetPositionAndRotation(pos, rot);
  ActivateCreated(created);
  return root;
}

// Wakes a freshly created set of objects: create-first classes first, then depth-first in
// template order. Objects that are off wait for their first activation.
void Engine::ActivateCreated(const std::vector<Handle>& created) {
  // Decide who is active before anyone wakes, so Awake sees the final picture.
  for (Handle h : created) {
    GameObject* go = ResolveObject(h);
    if (!go) continue;
    GameObject* p = go->parent();
    go->activeInHierarchy_ = go->activeSelf_ && (p ? p->activeInHierarchy_ : true);
  }
  for (Handle h : created) {
    GameObject* go = ResolveObject(h);
    if (!go || !go->activeInHierarchy()) continue;
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = ResolveComponent(go->components_[i]);
      if (c && c->type_->createFirst && go->activeInHierarchy()) {
        WakeComponent(c);
        if (go->activeInHierarchy()) EnableComponent(c);
      }
    }
  }
  for (Handle h : created) {
    GameObject* go = ResolveObject(h);
    if (!go || !go->activeInHierarchy()) continue;
    for (size_t i = 0; i < go->components_.size(); ++i) {
      if (!go->activeInHierarchy()) break;
      Component* c = ResolveComponent(go->components_[i]);
      if (!c || c->destroyed_) continue;
      WakeComponent(c);
      if (go->activeInHierarchy()) EnableComponent(c);
    }
  }
}

// ---- Scenes ---------------------------------------------------------------------------------

uint32_t Engine::NewScene(std::string name) {
  auto s = std::make_unique<SceneRec>();
  s->id = nextSceneId_++;
  s->name = std::move(name);
  scenes_.push_back(std::move(s));
  return scenes_.back()->id;
}

Engine::SceneRec* Engine::FindSceneRec(uint32_t id) {
  for (auto& s : scenes_)
    if (s->id == id) return s.get();
  return nullptr;
}
const Engine::SceneRec* Engine::FindSceneRec(uint32_t id) const {
  for (auto& s : scenes_)
    if (s->id == id) return s.get();
  return nullptr;
}

uint32_t Engine::FindScene(std::string_view name) const {
  for (auto& s : scenes_)
    if (!s->kept && !s->unloading && s->name == name) return s->id;
  return 0;
}
bool Engine::SceneValid(uint32_t id) const {
  const SceneRec* s = FindSceneRec(id);
  return s && !s->unloading;
}
bool Engine::SceneLoaded(uint32_t id) const {
  const SceneRec* s = FindSceneRec(id);
  return s && !s->unloading && s->loaded;
}
std::string Engine::SceneName(uint32_t id) const {
  const SceneRec* s = FindSceneRec(id);
  return s ? s->name : std::string();
}
std::vector<GameObject*> Engine::SceneRoots(uint32_t id) const {
  std::vector<GameObject*> out;
  if (const SceneRec* s = FindSceneRec(id))
    for (Handle h : s->roots)
      if (GameObject* go = ResolveObject(h); go && !go->destroyed_) out.push_back(go);
  return out;
}
std::vector<uint32_t> Engine::SceneIds() const {
  std::vector<uint32_t> out;
  for (auto& s : scenes_)
    if (!s->kept && !s->unloading) out.push_back(s->id);
  return out;
}
bool Engine::SetActiveScene(uint32_t id) {
  if (!SceneLoaded(id) || id == keptScene_) return false;
  activeScene_ = id;
  return true;
}

bool Engine::LoadScene(std::string_view name, LoadSceneMode mode) {
  std::string error;
  auto t = templates_->Scene(name, &error);
  if (!t) {
    lastSceneError_ = error;
    Log::Error("LoadScene " + std::string(name) + ": " + error);
    return false;
  }
  if (mode == LoadSceneMode::Single)
    for (uint32_t id : SceneIds()) UnloadSceneAsync(id);
  auto p = std::make_unique<PendingLoad>();
  p->sceneId = NewScene(std::string(name));
  p->name = std::string(name);
  p->tmpl = std::move(t);
  p->op = std::make_shared<AsyncOperation::State>();
  if (mode == LoadSceneMode::Single) activeScene_ = p->sceneId;
  pendingLoads_.push_back(std::move(p));
  return true;
}

AsyncOperation Engine::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  auto p = std::make_unique<PendingLoad>();
  p->name = std::string(name);
  p->op = std::make_shared<AsyncOperation::State>();
  p->async = true;
  if (!templates_->SceneExists(name)) {
    lastSceneError_ = std::string(name) + ": no such scene";
    Log::Error("LoadSceneAsync: " + lastSceneError_);
    p->op->failed = true;
    p->op->done = true;
    return AsyncOperation(p->op);
  }
  if (mode == LoadSceneMode::Single)
    for (uint32_t id : SceneIds()) UnloadSceneAsync(id);
  p->sceneId = NewScene(p->name);
  if (mode == LoadSceneMode::Single) activeScene_ = p->sceneId;
  TemplateCache* cache = templates_.get();
  std::string n = p->name;
  if (options_.deterministic) {
    // Same frame every run: parse now (may be on this thread), complete two frames later.
    p->readyFrame = clocks_.frame + 2;
  }
  p->future = std::async(std::launch::async, [cache, n]() -> std::shared_ptr<const SceneTemplate> {
    std::string err;
    auto t = cache->Scene(n, &err);
    if (!t) Log::Error("LoadSceneAsync " + n + ": " + err);
    return t;
  });
  AsyncOperation op(p->op);
  pendingLoads_.push_back(std::move(p));
  return op;
}

AsyncOperation Engine::UnloadSceneAsync(uint32_t sceneId) {
  auto state = std::make_shared<AsyncOperation::State>();
  SceneRec* s = FindSceneRec(sceneId);
  if (!s || s->kept || s->unloading) {
    state->done = true;
    state->failed = true;
    return AsyncOperation(state);
  }
  s->unloading = true;
  if (activeScene_ == sceneId) {
    activeScene_ = 0;
    for (auto& o : scenes_)
      if (!o->kept && !o->unloading && o->loaded) {
        activeScene_ = o->id;
        break;
      }
  }
  // A load still pending for this scene is dropped.
  for (auto& p : pendingLoads_)
    if (p->sceneId == sceneId) p->sceneId = 0;
  for (Handle h : std::vector<Handle>(s->roots))
    if (GameObject* go = ResolveObject(h)) Deactivate(go);
  s = FindSceneRec(sceneId);
  for (Handle h : std::vector<Handle>(s->roots))
    if (GameObject* go = ResolveObject(h)) MarkDestroyed(go);
  pendingUnloads_.push_back({sceneId, state});
  return AsyncOperation(state);
}

void Engine::CompletePendingScenes() {
  // Unloads asked for in an earlier frame are done now.
  for (auto it = pendingUnloads_.begin(); it != pendingUnloads_.end();) {
    SceneRec* s = FindSceneRec(it->first);
    if (!s || s->roots.empty()) {
      it->second->done = true;
      it->second->progress = 1;
      scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](auto& r) { return r->id == it->first; }),
                    scenes_.end());
      it = pendingUnloads_.erase(it);
    } else {
      ++it;
    }
  }
  for (size_t i = 0; i < pendingLoads_.size();) {
    PendingLoad& p = *pendingLoads_[i];
    if (p.sceneId == 0) {  // unloaded before it was created
      if (p.future.valid()) p.future.wait();
      p.op->failed = true;
      p.op->done = true;
      pendingLoads_.erase(pendingLoads_.begin() + long(i));
      continue;
    }
    // A load waits while a scene of the same name is still being unloaded.
    bool blocked = false;
    for (auto& [id, op] : pendingUnloads_)
      if (SceneName(id) == p.name) blocked = true;
    if (p.async && !p.tmpl) {
      if (options_.deterministic) {
        if (clocks_.frame < p.readyFrame) blocked = true;
        else p.tmpl = p.future.get();
      } else if (p.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        p.tmpl = p.future.get();
      } else {
        blocked = true;
      }
      if (!blocked && !p.tmpl) {
        p.op->failed = true;
        p.op->done = true;
        scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](auto& r) { return r->id == p.sceneId; }),
                      scenes_.end());
        if (activeScene_ == p.sceneId) activeScene_ = 0;
        pendingLoads_.erase(pendingLoads_.begin() + long(i));
        continue;
      }
    }
    if (blocked) {
      ++i;
      continue;
    }
    std::unique_ptr<PendingLoad> done = std::move(pendingLoads_[i]);
    pendingLoads_.erase(pendingLoads_.begin() + long(i));
    std::vector<Handle> created = InstantiateTemplate(*this, *done->tmpl, done->sceneId, nullptr);
    SceneRec* s = FindSceneRec(done->sceneId);
    s->loaded = true;
    if (activeScene_ == 0) activeScene_ = done->sceneId;
    done->op->progress = 1;
    done->op->done = true;
    ActivateCreated(created);
  }
}

// ---- Routines -------------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
  auto h = routine.Release();
  if (!h) return {};
  GameObject* go = owner ? owner->gameObject() : nullptr;
  if (!go || !go->activeInHierarchy() || owner->destroyed_) {
    Log::Warn("Coroutine couldn't be started because the game object '" + (go ? go->name : std::string("?")) +
              "' is inactive");
    h.destroy();
    return {};
  }
  RoutineRec r;
  r.id = nextRoutineId_++;
  r.owner = owner->self_;
  r.ownerObj = go->self_;
  r.deactivations = go->deactivations_;
  r.h = h;
  routines_.push_back(r);
  const uint64_t id = r.id;
  // Runs at once up to its first wait.
  const size_t index = routines_.size() - 1;
  if (!ResumeRoutine(routines_[index])) {
    for (size_t i = 0; i < routines_.size(); ++i)
      if (routines_[i].id == id) {
        if (routines_[i].h) routines_[i].h.destroy();
        routines_.erase(routines_.begin() + long(i));
        break;
      }
  }
  return RoutineId{id};
}

// Resumes once; false when the routine is over (finished or stopped).
bool Engine::ResumeRoutine(RoutineRec& rec) {
  const uint64_t id = rec.id;
  auto h = rec.h;
  rec.running = true;
  h.promise().wait = {};
  h.resume();
  // `rec` may have moved (routines started inside); find it again.
  for (auto& r : routines_)
    if (r.id == id) {
      r.running = false;
      return !(h.done() || r.stopped);
    }
  return false;
}

void Engine::StopRoutine(RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id.id) r.stopped = true;
}

void Engine::StopRoutines(Component* owner) {
  for (auto& r : routines_)
    if (r.owner == owner->self_) r.stopped = true;
}

size_t Engine::liveRoutines() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r.stopped) ++n;
  return n;
}

void Engine::RunRoutines(bool fixedStep) {
  const size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineRec& r = routines_[i];
    if (r.stopped || r.running) continue;
    GameObject* go = ResolveObject(r.ownerObj);
    Component* c = ResolveComponent(r.owner);
    if (!go || !c || c->destroyed_ || !go->activeInHierarchy() || go->deactivations_ != r.deactivations) {
      r.stopped = true;
      continue;
    }
    const RoutineWait& w = r.h.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitKind::None: ready = !fixedStep; break;
      case WaitKind::GameTime: ready = !fixedStep && clocks_.game >= w.resumeAt; break;
      case WaitKind::RealTime: ready = !fixedStep && clocks_.real >= w.resumeAt; break;
      case WaitKind::Frame: ready = !fixedStep && clocks_.frame >= w.frame; break;
      case WaitKind::FixedStep: ready = fixedStep; break;
      case WaitKind::Until: ready = !fixedStep && (!w.until || w.until()); break;
      case WaitKind::Child: {
        ready = !fixedStep;
        for (auto& o : routines_)
          if (o.id == w.child && !o.stopped) ready = false;
        break;
      }
    }
    if (!ready) continue;
    const uint64_t id = r.id;
    if (!ResumeRoutine(r)) {
      for (auto& o : routines_)
        if (o.id == id) o.stopped = true;
    }
  }
  // Drop finished routines, keeping start order.
  for (auto& r : routines_)
    if (r.stopped && !r.running && r.h) {
      r.h.destroy();
      r.h = {};
    }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineRec& r) { return !r.h; }),
                  routines_.end());
}

void Engine::Invoke(Component* owner, double seconds, bool realtime, std::function<void()> fn) {
  InvokeRec r;
  r.owner = owner ? owner->self_ : Handle{};
  r.realtime = realtime;
  r.at = (realtime ? clocks_.real : clocks_.game) + SecondsToNanos(seconds);
  r.fn = std::move(fn);
  invokes_.push_back(std::move(r));
}

void Engine::CancelInvokes(Component* owner) {
  for (auto& r : invokes_)
    if (r.owner == owner->self_) r.dead = true;
}

void Engine::RunInvokes() {
  const size_t n = invokes_.size();
  for (size_t i = 0; i < n && i < invokes_.size(); ++i) {
    if (invokes_[i].dead) continue;
    Component* c = ResolveComponent(invokes_[i].owner);
    if (!c || c->destroyed_) {
      invokes_[i].dead = true;
      continue;
    }
    const int64_t now = invokes_[i].realtime ? clocks_.real : clocks_.game;
    if (now < invokes_[i].at) continue;
    invokes_[i].dead = true;
    auto fn = std::move(invokes_[i].fn);
    fn();
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeRec& r) { return r.dead; }),
                 invokes_.end());
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (clocks_.game >= delayedDestroys_[i].at) {
      GameObject* go = ResolveObject(delayedDestroys_[i].object);
      delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
      if (go) MarkDestroyed(go);
    } else {
      ++i;
    }
  }
}

// ---- Frame loop -----------------------------------------------------------------------------

void Engine::RunStarts() {
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = ResolveComponent(pendingStart_[i]);
    if (!c || c->destroyed_ || c->started_) {
      pendingStart_[i] = {};
      continue;
    }
    GameObject* go = c->gameObject();
    if (!go || !go->activeInHierarchy() || !c->enabled_) continue;  // waits for its activation
    c->started_ = true;
    pendingStart_[i] = {};
    c->Start();
  }
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), [](Handle h) { return h.IsNull(); }),
                      pendingStart_.end());
}

void Engine::RunHook(Hook hook, void (Component::*fn)()) {
  const std::vector<Handle>& list = hookLists_[HookIndex(hook)];
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = ResolveComponent(list[i]);
    if (!c || c->destroyed_ || !c->enabled_ || !c->started_) continue;
    GameObject* go = c->gameObject();
    if (!go || !go->activeInHierarchy()) continue;
    (c->*fn)();
  }
}

void Engine::RunFixedSteps() {
  clocks_.fixedAccumulator += clocks_.frameScaled;
  while (clocks_.fixedAccumulator >= kFixedStepNanos) {
    clocks_.fixedAccumulator -= kFixedStepNanos;
    clocks_.inFixedStep = true;
    RunHook(kHookFixedUpdate, &Component::FixedUpdate);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnFixedStep(kFixedStepNanos);
    RunRoutines(true);
    clocks_.inFixedStep = false;
  }
}

void Engine::RunTweens() { tweens_->Tick(clocks_.frameScaled, clocks_.frameReal); }

void Engine::RegisterAnimator(Handle animator) {
  if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end()) animators_.push_back(animator);
}

void Engine::RunAnimators() {
  const size_t n = animators_.size();
  for (size_t i = 0; i < n && i < animators_.size(); ++i) {
    auto* a = static_cast<Animator*>(ResolveComponent(animators_[i]));
    if (!a || !a->isActiveAndEnabled()) continue;
    a->Advance(clocks_.frameScaled, clocks_.frameReal);
  }
}

void Engine::Frame(int64_t realDelta) {
  Engine* previous = g_current;
  g_current = this;
  PlayerPrefs::Bind(store_.get());
  Clock::Bind(clock_.get());
  clocks_.inFrame = true;
  if (realDelta < 0) realDelta = 0;
  if (realDelta > kMaxFrameNanos) realDelta = kMaxFrameNanos;
  clocks_.frameReal = realDelta;
  clocks_.frameScaled = static_cast<int64_t>(double(realDelta) * double(clocks_.timeScale) + 0.5);
  clocks_.real += clocks_.frameReal;
  clocks_.game += clocks_.frameScaled;

  std::vector<std::function<void()>> queue;
  {
    std::lock_guard<std::mutex> lock(mainQueueMutex_);
    queue.swap(mainQueue_);
  }
  for (auto& fn : queue) fn();

  CompletePendingScenes();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnInput();
  RunStarts();
  RunHook(kHookUpdate, &Component::Update);
  RunFixedSteps();
  RunInvokes();
  RunRoutines(false);
  RunTweens();
  RunAnimators();
  RunHook(kHookLateUpdate, &Component::LateUpdate);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnLateFrame(realDelta);
  RunHook(kHookRepaint, &Component::OnRepaint);
  FlushDestroyed();
  store_->CommitFrame();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnCommit();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnDraw();
  ++clocks_.frame;
  clocks_.inFrame = false;
  g_current = previous ? previous : this;
}

void Engine::Step(int frames) {
  for (int i = 0; i < frames && !quit_; ++i) {
    if (manualClock_) {
      // Whole microseconds per frame, carrying the rest, so the wall clock keeps pace with game time.
      wallRemainderNanos_ += options_.frameNanos;
      manualClock_->Advance(wallRemainderNanos_ / 1000);
      wallRemainderNanos_ %= 1000;
    }
    Frame(options_.frameNanos);
  }
}

void Engine::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  for (size_t i = 1; i < components_.size(); ++i)
    if (Component* c = components_[i].comp.get(); c && c->awoken_ && !c->destroyed_) c->OnApplicationPause(paused);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->OnPause(paused);
  if (paused) store_->Save();
}

// ---- Free functions of the object model -----------------------------------------------------

Component* detail::ResolveComponent(Handle h) {
  return g_current ? g_current->ResolveComponent(h) : nullptr;
}
GameObject* detail::ResolveObject(Handle h) { return g_current ? g_current->ResolveObject(h) : nullptr; }
Component* detail::FindComponentOn(Handle object, const TypeInfo* type) {
  GameObject* go = ResolveObject(object);
  return go ? go->GetComponent(type) : nullptr;
}

GameObject* CreateGameObject(std::string name, GameObject* parent) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  GameObject* go = e->CreateObject(std::move(name), parent, e->activeScene());
  e->SetActive(go, false);
  go->SetActive(true);
  return go;
}
void Destroy(GameObject* object, float delay) {
  if (Engine* e = Engine::Current()) e->Destroy(object, delay);
}
void Destroy(Component* component) {
  if (Engine* e = Engine::Current()) e->Destroy(component);
}
GameObject* Instantiate(GameObject* original, Vec2 position, float rotation, GameObject* parent) {
  Engine* e = Engine::Current();
  return e ? e->Instantiate(original, &position, &rotation, parent) : nullptr;
}
GameObject* Instantiate(GameObject* original, GameObject* parent) {
  Engine* e = Engine::Current();
  return e ? e->Instantiate(original, nullptr, nullptr, parent) : nullptr;
}
GameObject* InstantiatePrefab(std::string_view prefab, Vec2 position, float rotation, GameObject* parent) {
  Engine* e = Engine::Current();
  return e ? e->InstantiatePrefab(prefab, position, rotation, parent) : nullptr;
}
void DontDestroyOnLoad(GameObject* object) {
  if (Engine* e = Engine::Current()) e->DontDestroyOnLoad(object);
}
std::vector<Component*> FindObjectsOfType(const TypeInfo* type, bool includeInactive) {
  Engine* e = Engine::Current();
  return e ? e->FindObjectsOfType(type, includeInactive) : std::vector<Component*>{};
}
GameObject* FindObject(std::string_view nameOrPath) {
  Engine* e = Engine::Current();
  return e ? e->FindObject(nameOrPath, false) : nullptr;
}
GameObject* FindObjectByPath(std::string_view path) {
  Engine* e = Engine::Current();
  return e ? e->FindObject(path, true) : nullptr;
}
std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) {
  Engine* e = Engine::Current();
  return e ? e->FindObjectsWithTag(tag) : std::vector<GameObject*>{};
}

// ---- Component members that need the engine -------------------------------------------------

void Component::SetEnabled(bool enabled) {
  if (Engine* e = Engine::Current()) e->SetEnabled(this, enabled);
}
bool Component::isActiveAndEnabled() const {
  GameObject* go = gameObject();
  return enabled_ && !destroyed_ && go && go->activeInHierarchy();
}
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
void Component::CancelInvoke() {
  if (Engine* e = Engine::Current()) e->CancelInvokes(this);
}

}  // namespace qe

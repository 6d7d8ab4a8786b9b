/*
 * Keeps game objects and components in slot tables addressed by handles of index plus generation,
 * and moves them through creation, waking, enabling, starting, disabling and freeing. Creating an
 * object links it into its parent's children or a scene's roots; adding a component also enters it
 * in the hook lists that the frame loop runs. Destroying only marks and queues: hooks, slots and
 * memory are dealt with later in FreeMarked, so the raw pointers in the hook lists hold until
 * then. Game hooks run in the middle of many of these paths and may change the same state, so
 * flags are set before a hook runs and checked again after it. The free functions at the end
 * forward to the current engine and do nothing, or return null or an empty result, when there is
 * none.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"

namespace qe {

namespace {
// One counter serves both slot tables, so a generation comes round again only after 32 bits of
// allocations have wrapped it.
std::atomic<uint32_t> g_generation{0};

uint32_t NextGeneration() {
  uint32_t g = ++g_generation;
  if (g == 0) g = ++g_generation;  // 0 is the null handle
  return g;
}
}  // namespace

// Turns a hook's single bit into its list number by counting shifts: 1 gives 0, 8 gives 3. With
// several bits set the highest one decides. The result indexes hookLists_, so it must stay below
// 8.
int Engine::HookIndex(Hook h) {
  int i = 0;
  for (uint32_t v = h; v > 1; v >>= 1) ++i;
  return i;
}

// Finds the named stream or creates it, seeded with the engine's seed XOR the hash of the name, so
// a stream's sequence does not depend on the order in which streams are first asked for. The
// reference points into a vector: adding another name may move it, so do not hold on to it.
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
  // Other threads may be posting at the same time; the lock covers just the push, and `fn` does
  // not run here.
  std::lock_guard<std::mutex> lock(mainQueueMutex_);
  mainQueue_.push_back(std::move(fn));
}

// ---- Slots ----------------------------------------------------------------------------------

Handle Engine::AllocObject(std::unique_ptr<GameObject> obj) {
  // The slot freed last is reused first; the table grows only when no slot is free.
  uint32_t index;
  if (!freeObjects_.empty()) {
    index = freeObjects_.back();
    freeObjects_.pop_back();
  } else {
    index = uint32_t(objects_.size());
    objects_.push_back({});
  }
  // Each use of a slot gets a fresh generation. If slot 5 was freed at generation 12 and is reused
  // at 40, an old handle {5, 12} no longer matches and resolves to null.
  Handle h{index, NextGeneration()};
  objects_[index].gen = h.gen;
  // Must come before the move below, which leaves `obj` empty.
  obj->self_ = h;
  objects_[index].obj = std::move(obj);
  return h;
}

// Same scheme as AllocObject, on the component table. The component lives on the heap, so growing
// the table moves the slots but leaves pointers to components valid.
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

// Null handles, indexes out of range and stale generations all give null. An object that is marked
// destroyed but not yet freed still resolves, so callers to whom that matters test destroyed_
// themselves.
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
  // The raw pointer stays good after ownership moves into the slot, because the object itself does
  // not move.
  GameObject* go = obj.get();
  go->name = std::move(name);
  go->transform.owner_ = go;
  AllocObject(std::move(obj));
  creationOrder_.push_back(go->self_);
  // A child takes its parent's scene, and `sceneId` counts for roots only. Nothing is turned on
  // here; the caller activates the object once it is set up.
  if (parent) {
    go->parent_ = parent->self_;
    go->scene_ = parent->scene_;
    parent->children_.push_back(go->self_);
  } else {
    // An unknown or unloading scene is replaced by the active one, or by the kept scene when none
    // is active (id 0).
    if (!SceneValid(sceneId)) sceneId = activeScene_ ? activeScene_ : keptScene_;
    go->scene_ = sceneId;
    if (SceneRec* s = FindSceneRec(sceneId)) s->roots.push_back(go->self_);
  }
  return go;
}

// On an active object the component gets Awake and OnEnable before this returns, while Start waits
// for RunStarts. On an inactive object it is only registered, and Activate wakes it later.
Component* Engine::AddComponent(GameObject* go, const TypeInfo* type) {
  if (!go || !type || !type->create) {
    Log::Error(std::string("AddComponent: ") + (type ? "type " + type->name + " cannot be created" : "unregistered type"));
    return nullptr;
  }
  std::unique_ptr<Component> c = type->create();
  Component* raw = c.get();
  // These three are set before anything else sees the component: AddToHookLists reads the type and
  // the object, and Awake may ask for its object.
  raw->type_ = type;
  raw->owner_ = go->self_;
  raw->object_ = go;
  AllocComponent(std::move(c));
  go->components_.push_back(raw->self_);
  AddToHookLists(raw);
  if (go->activeInHierarchy()) {
    WakeComponent(raw);
    // Awake may have turned the object off or disabled this component, so both are checked again
    // before OnEnable.
    if (go->activeInHierarchy() && raw->enabled_) EnableComponent(raw);
  }
  return raw;
}

void Engine::AddToHookLists(Component* c) {
  // A bit mask: hooks 0b101 puts the component in lists 0 and 2. It is listed even while off, and
  // RunHook skips it until it has started.
  const uint32_t hooks = c->type_->hooks;
  for (int bit = 0; bit < 8; ++bit)
    if (hooks & (1u << bit)) hookLists_[bit].push_back({c, c->object_, c->self_});
}

const std::vector<Engine::HookEntry>& Engine::HookList(Hook hook) const { return hookLists_[HookIndex(hook)]; }

// Gives Awake once in a component's life and queues it for Start. The flag is set before the call,
// so an activation triggered from inside Awake cannot wake it a second time.
void Engine::WakeComponent(Component* c) {
  if (c->awoken_ || c->destroyed_) return;
  c->awoken_ = true;
  c->Awake();
  if (!c->destroyed_) pendingStart_.push_back(c->self_);
}

// enableDelivered_ keeps OnEnable and OnDisable in strict pairs: it is set here and cleared in
// DisableComponent, so calling either one twice in a row has no effect.
void Engine::EnableComponent(Component* c) {
  if (c->enableDelivered_ || c->destroyed_ || !c->enabled_) return;
  c->enableDelivered_ = true;
  c->OnEnable();
}

// Unlike EnableComponent this does not test destroyed_, because FreeMarked relies on it to deliver
// the last OnDisable to components already marked.
void Engine::DisableComponent(Component* c) {
  if (!c->enableDelivered_) return;
  c->enableDelivered_ = false;
  c->OnDisable();
}

void Engine::SetEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  c->enabled_ = enabled;
  GameObject* go = c->gameObject();
  // On an inactive object only the flag changes; Activate reads it when the object turns on.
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
  // activeSelf_ is the object's own switch; activeInHierarchy_ is the outcome after its parents
  // are counted in, and only Activate, Deactivate, ActivateCreated and FreeMarked change it here.
  go->activeSelf_ = active;
  const SceneRec* s = FindSceneRec(go->scene_);
  const bool sceneLive = s && s->loaded;
  if (!sceneLive) return;  // a loading scene activates itself when its objects are complete
  GameObject* p = go->parent();
  // Activate checks the parent itself. For switching off, a parent that is already off means this
  // subtree is off too, so there is nothing to deliver.
  if (active)
    Activate(go);
  else if (!p || p->activeInHierarchy_)
    Deactivate(go);
}

// Turns on what is now active below (and including) `go`, depth-first: Awake and OnEnable
// per component, re-checking after every call because a hook may turn things off again.
void Engine::Activate(GameObject* go) {
  GameObject* p = go->parent();
  // A parent marked for destruction counts as inactive, so nothing wakes under it.
  const bool parentActive = p ? p->activeInHierarchy_ && !p->destroyed_ : true;
  if (!go->activeSelf_ || !parentActive || go->destroyed_) return;
  if (go->activeInHierarchy_) return;  // already active: nothing changes below
  go->activeInHierarchy_ = true;
  const Handle self = go->self_;
  // The count is taken before any hook runs. A component that an Awake adds is woken by
  // AddComponent itself, because the object already counts as active; the second bound covers a
  // list that got shorter.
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
  // A copy, since hooks in one child may add, remove or reparent its siblings while the loop runs.
  const std::vector<Handle> kids = g->children_;
  for (Handle k : kids) {
    GameObject* child = ResolveObject(k);
    if (!child || !g->activeInHierarchy()) continue;
    if (child->activeSelf_ && !child->activeInHierarchy_) Activate(child);
  }
}

void Engine::Deactivate(GameObject* go) {
  if (!go->activeInHierarchy_) return;
  // Cleared before any OnDisable runs, so hooks already see the object as off and a nested call
  // returns at once.
  go->activeInHierarchy_ = false;
  ++go->deactivations_;
  const Handle self = go->self_;
  // A copy, because OnDisable may change the object's component list.
  const std::vector<Handle> comps = go->components_;
  for (Handle h : comps)
    if (Component* c = ResolveComponent(h)) DisableComponent(c);
  GameObject* g = ResolveObject(self);
  if (!g) return;
  const std::vector<Handle> kids = g->children_;
  // If an OnDisable has turned this object on again, the condition stops the children from being
  // switched off under an active parent.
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

// Works in a fixed order: refuse loops, read the world pose, unlink, relink, restore the pose,
// then settle activation.
void Engine::SetParent(GameObject* go, GameObject* parent, bool worldPositionStays) {
  if (!go || go == parent) return;
  // Walks up from the new parent. Meeting `go` there would close a ring, and every walk along
  // parents would then run forever.
  for (GameObject* p = parent; p; p = p->parent())
    if (p == go) {
      Log::Error("SetParent: " + go->name + " cannot become a child of its own descendant");
      return;
    }
  // Read before the links change, since these describe the pose under the old parent.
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
    // The whole subtree follows the new parent into its scene, walked with an explicit stack
    // instead of recursion. An object detached to become a root keeps the scene it was in.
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
    // Dividing by the parent's scale keeps the world size: world scale 6 under a parent of scale 2
    // becomes local 3. On an axis where the parent's scale is 0 the world value is used as it is,
    // to avoid dividing by zero.
    go->transform.SetLocalScale({ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y});
  }
  // Done last, so hooks that run now see the final parent, scene and pose.
  const bool shouldBeActive = go->activeSelf_ && (!parent || parent->activeInHierarchy_);
  if (shouldBeActive && !go->activeInHierarchy_) Activate(go);
  else if (!shouldBeActive && go->activeInHierarchy_) Deactivate(go);
}

// Flags the object, its components and its subtree, and queues the objects with parents ahead of
// their children. No hook runs here, which is why the lists can be walked without copies;
// OnDisable and OnDestroy follow in FreeMarked.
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
    // Due on the game clock: at 2 s with a delay of 1.5 s the object goes at 3.5 s. The saturating
    // add holds a huge delay at the limit instead of wrapping. Repeated calls add separate
    // entries; the earliest one takes effect and the others then find nothing to do.
    delayedDestroys_.push_back({go->self_, SaturatingAdd(clocks_.game, SecondsToNanos(delay))});
    return;
  }
  MarkDestroyed(go);
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  // The flag keeps a component from being queued twice. Components of a destroyed object are
  // flagged by MarkDestroyed and freed along with the object, not through this queue.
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
  // Must run before scene_ changes, because RemoveFromRoots looks in the scene the object names.
  RemoveFromRoots(go);
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->scene_ = keptScene_;
    for (Handle k : o->children_)
      if (GameObject* c = ResolveObject(k)) stack.push_back(c);
  }
  // The kept scene must already exist, as its record is used directly.
  FindSceneRec(keptScene_)->roots.push_back(go->self_);
}

void Engine::FlushDestroyed() {
  // Delayed destroys whose time has come were marked by RunDelayedDestroys; here memory goes.
  if (!toFree_.empty() || !compToFree_.empty()) FreeMarked();
}

void Engine::FreeMarked() {
  // Components destroyed on their own.
  std::vector<Handle> comps;
  // Components that hooks destroy during this loop gather in the emptied list and stay there for a
  // later flush, unless their object is freed first.
  comps.swap(compToFree_);
  for (Handle h : comps) {
    Component* c = ResolveComponent(h);
    if (!c) continue;
    // OnDisable comes before OnDestroy, and OnDestroy goes only to components that had their
    // Awake.
    DisableComponent(c);
    if (c->awoken_) c->OnDestroy();
    if (GameObject* go = c->gameObject()) {
      auto it = std::find(go->components_.begin(), go->components_.end(), h);
      if (it != go->components_.end()) go->components_.erase(it);
    }
    // Generation 0 makes the old handles fail to resolve before the index is offered for reuse.
    components_[h.index].comp.reset();
    components_[h.index].gen = 0;
    freeComponents_.push_back(h.index);
  }
  // Objects: OnDisable and OnDestroy for the whole batch first (they may still look at each
  // other), then free. Hooks may destroy more: loop until nothing is left.
  while (!toFree_.empty()) {
    std::vector<Handle> batch;
    // Objects destroyed by the hooks below land in the emptied toFree_ and form the next batch.
    batch.swap(toFree_);
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      go->activeInHierarchy_ = false;
      // Walks a copy, because a hook may add components to the object and so move its list.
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
    // Roots leave their scenes' lists in one pass per scene: erasing them one by one costs the
    // square of their number when a big scene goes.
    std::vector<std::pair<uint32_t, Handle>> roots;
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      // A parent that lives on must drop the link. A parent that is itself marked keeps it, since
      // its whole list disappears with it.
      if (GameObject* p = go->parent(); p && !p->destroyed_) {
        auto it = std::find(p->children_.begin(), p->children_.end(), h);
        if (it != p->children_.end()) p->children_.erase(it);
      } else if (!p) {
        roots.emplace_back(go->scene_, h);
      }
    }
    // Sorting by scene and then by handle makes each scene one unbroken run, ordered for the
    // binary search below. Roots of scenes 2, 1, 1 become 1, 1, 2, so the loop handles [0, 2) and
    // then [2, 3).
    std::sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    for (size_t i = 0; i < roots.size();) {
      size_t j = i;
      while (j < roots.size() && roots[j].first == roots[i].first) ++j;
      if (SceneRec* sr = FindSceneRec(roots[i].first)) {
        const auto first = roots.begin() + std::ptrdiff_t(i), last = roots.begin() + std::ptrdiff_t(j);
        // Removes the run's handles in a single pass and leaves the surviving roots in their
        // order.
        std::erase_if(sr->roots, [&](Handle r) {
          auto it = std::lower_bound(first, last, r, [](const auto& e, Handle v) { return e.second < v; });
          return it != last && it->second == r;
        });
      }
      i = j;
    }
    for (Handle h : batch) {
      GameObject* go = ResolveObject(h);
      if (!go) continue;
      for (Handle ch : go->components_) {
        // A component whose slot was already freed no longer matches its generation, so its index
        // cannot enter the free list twice.
        if (ch.index < components_.size() && components_[ch.index].gen == ch.gen) {
          components_[ch.index].comp.reset();
          components_[ch.index].gen = 0;
          freeComponents_.push_back(ch.index);
        }
      }
      // The object goes after its components, because the list of their handles is inside it.
      objects_[h.index].obj.reset();
      objects_[h.index].gen = 0;
      freeObjects_.push_back(h.index);
    }
  }
  // Prune lists of handles that no longer resolve.
  auto deadObj = [this](Handle h) { return ResolveObject(h) == nullptr; };
  auto deadComp = [this](Handle h) { return ResolveComponent(h) == nullptr; };
  creationOrder_.erase(std::remove_if(creationOrder_.begin(), creationOrder_.end(), deadObj), creationOrder_.end());
  // This must happen before the next RunHook: the entries hold raw pointers that it follows
  // without resolving the handle.
  for (auto& list : hookLists_)
    std::erase_if(list, [this](const HookEntry& e) { return ResolveComponent(e.handle) == nullptr; });
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), deadComp), pendingStart_.end());
  animators_.erase(std::remove_if(animators_.begin(), animators_.end(), deadComp), animators_.end());
  DropRoutinesOfFreed();
}

// ---- Finding --------------------------------------------------------------------------------

std::vector<Component*> Engine::FindObjectsOfType(const TypeInfo* type, bool includeInactive) const {
  std::vector<Component*> out;
  if (!type) return out;
  // Results follow the creation order of the objects, then the order of components on each. With
  // includeInactive, disabled components and objects of a scene still loading count too; a scene
  // being unloaded is left out either way.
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
  // A slash makes it a path starting at a scene root; a plain name matches an object at any depth.
  const bool isPath = nameOrPath.find('/') != std::string_view::npos;
  for (const auto& s : scenes_) {
    if (s->unloading) continue;
    for (Handle r : s->roots) {
      GameObject* root = ResolveObject(r);
      if (!root || root->destroyed_) continue;
      if (isPath) {
        const size_t slash = nameOrPath.find('/');
        if (nameOrPath.substr(0, slash) != root->name) continue;
        // For "Hud/Panel/Title" the root must be named "Hud" and is then asked for "Panel/Title".
        // If it has no match, the search goes on, so a second root of the same name still gets its
        // turn.
        GameObject* found = root->Find(nameOrPath.substr(slash + 1));
        if (found && (includeInactive || found->activeInHierarchy())) return found;
      }
    }
  }
  if (isPath) return nullptr;
  // The oldest object with the name wins.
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
  // Copies in stages: the objects, then components with their fields, then references inside the
  // tree, then the pose. Activation comes last, so the first Awake finds the whole copy in place.
  if (!original || original->destroyed_) return nullptr;
  std::vector<std::pair<GameObject*, GameObject*>> pairs;  // original -> copy, parents first
  std::function<GameObject*(GameObject*, GameObject*)> clone = [&](GameObject* src, GameObject* dstParent) {
    // A copy without a parent goes to the active scene, which need not be the original's.
    GameObject* dst = CreateObject(src->name, dstParent, dstParent ? dstParent->scene_ : activeScene_);
    dst->tag = src->tag;
    dst->layer = src->layer;
    // Written directly instead of through SetActive, so no hook runs on a half-built copy.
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
      raw->object_ = dst;
      raw->enabled_ = sc->enabled_;
      AllocComponent(std::move(c));
      dst->components_.push_back(raw->self_);
      // The values overwrite what create() set up. Handles are copied as they are and still point
      // into the original tree until the remap below.
      for (const FieldInfo& f : sc->type_->fields)
        if (f.address) f.ops->copy(f.address(raw), f.address(sc));
      AddToHookLists(raw);
    }
  }
  // References into the copied tree point into the copy.
  auto mapObj = [&](Handle h) {
    // A handle to an object of the original tree becomes the handle of its copy; one to an object
    // outside the tree comes back unchanged.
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
  // When only one of the two is given, the other keeps the value the copy already has.
  if (pos || rot) {
    root->transform.SetPositionAndRotation(pos ? *pos : root->transform.position(),
                                           rot ? *rot : root->transform.rotation());
  }
  Activate(root);
  return root;
}

// Maps a component reference by position: the component at index 2 of the original object becomes
// the one at index 2 of its copy, or a null handle if the copy's list is shorter. A reference
// whose object was not copied stays as it is.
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

void Engine::RunDelayedDestroys() {
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (clocks_.game >= delayedDestroys_[i].at) {
      GameObject* go = ResolveObject(delayedDestroys_[i].object);
      // The next entry moves into position i, so i does not advance after an erase.
      delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
      if (go) MarkDestroyed(go);
    } else {
      ++i;
    }
  }
}

// Wakes a freshly created set of objects: create-first classes first, then depth-first in
// template order. Objects that are off wait for their first activation.
void Engine::ActivateCreated(const std::vector<Handle>& created) {
  // Decide who is active before anyone wakes, so Awake sees the final picture.
  for (Handle h : created) {
    GameObject* go = ResolveObject(h);
    if (!go) continue;
    GameObject* p = go->parent();
    // The list must hold parents before their children, because a child reads the flag its parent
    // was given earlier in this same loop.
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
  // This pass meets the createFirst components again; their awoken_ and enableDelivered_ flags
  // keep the hooks from running twice.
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
  // Records are held by pointer, so a SceneRec* survives growth of scenes_. Ids count up from 1,
  // which leaves 0 free to mean no scene.
  auto s = std::make_unique<SceneRec>();
  s->id = nextSceneId_++;
  s->name = std::move(name);
  scenes_.push_back(std::move(s));
  return scenes_.back()->id;
}

// Finds scenes that are unloading as well; SceneValid, SceneLoaded and FindScene filter those out.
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
  // The kept scene is refused even though it is valid, as is a scene that is still loading or on
  // its way out.
  if (!SceneLoaded(id) || id == keptScene_) return false;
  activeScene_ = id;
  return true;
}

// ---- Frame loop -----------------------------------------------------------------------------

void Engine::RunStarts() {
  // The size is read on every round: a component woken from inside a Start joins the end of the
  // queue and can start in this same call. Finished entries are nulled, not erased, so indexes
  // hold until the clean-up after the loop.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = ResolveComponent(pendingStart_[i]);
    if (!c || c->destroyed_ || c->started_) {
      pendingStart_[i] = {};
      continue;
    }
    GameObject* go = c->gameObject();
    if (!go || !go->activeInHierarchy() || !c->enabled_) continue;  // waits for its activation
    // Set before the call, so a nested pass would not start the component again.
    c->started_ = true;
    pendingStart_[i] = {};
    c->Start();
  }
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), [](Handle h) { return h.IsNull(); }),
                      pendingStart_.end());
}

void Engine::RunHook(Hook hook, void (Component::*fn)()) {
  const std::vector<HookEntry>& list = hookLists_[HookIndex(hook)];
  // Components added while the hooks run wait for the next pass. Entries leave the list only in
  // FreeMarked, so n stays within range here.
  const size_t n = list.size();
  // A long list waits on memory: ask for the components and objects some entries ahead.
  // The list may grow (and move) inside a hook, so it is read by index every time. Prefetches
  // stay written out: g++ 12 drops the calls of a lambda that does nothing but prefetch.
  constexpr size_t kAhead = 32;
  for (size_t i = 0; i < n; ++i) {
    // The last 32 entries have nothing that far ahead: with n = 40 only i = 0 to 7 prefetch.
    if (i + kAhead < n) {
      __builtin_prefetch(list[i + kAhead].component);
      __builtin_prefetch(list[i + kAhead].object);
    }
    // The reference must not be used after the hook call, which may move the list.
    const HookEntry& e = list[i];
    Component* c = e.component;
    // The flags are read at the moment of the call, so a component that an earlier hook in this
    // pass disabled or destroyed is skipped.
    if (c->destroyed_ || !c->enabled_ || !c->started_ || !e.object->activeInHierarchy()) continue;
    (c->*fn)();
  }
}

// ---- Free functions of the object model -----------------------------------------------------

Component* detail::ResolveComponent(Handle h) {
  Engine* e = Engine::Current();
  return e ? e->ResolveComponent(h) : nullptr;
}
GameObject* detail::ResolveObject(Handle h) {
  Engine* e = Engine::Current();
  return e ? e->ResolveObject(h) : nullptr;
}
Component* detail::FindComponentOn(Handle object, const TypeInfo* type) {
  GameObject* go = ResolveObject(object);
  return go ? go->GetComponent(type) : nullptr;
}

GameObject* CreateGameObject(std::string name, GameObject* parent) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  GameObject* go = e->CreateObject(std::move(name), parent, e->activeScene());
  // Engine::SetActive returns early when the flag already has the wanted value, so it is switched
  // off first to make switching on a real change.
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
  // Without a pose the copy keeps the original's local position and rotation, now relative to the
  // new parent.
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
  // Finds active objects only, unlike FindObjectByPath, which includes inactive ones.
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
  // Answers from the current flags, so it can be true before OnEnable has run.
  return enabled_ && !destroyed_ && go && go->activeInHierarchy();
}

}  // namespace qe

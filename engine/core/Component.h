#pragma once
// Component: the base of every behaviour. The engine owns components in a slot table and
// calls their hooks; anything kept past the current call refers to a component by Ref<T>.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace qe {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;
class Routine;
struct RoutineId {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

namespace detail {
Component* ResolveComponent(Handle h);
GameObject* ResolveObject(Handle h);
Component* FindComponentOn(Handle object, const TypeInfo* type);  // first component that IsA(type)
}  // namespace detail

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Handle handle() const { return self_; }
  GameObject* gameObject() const { return detail::ResolveObject(owner_); }
  Transform& transform() const;
  const TypeInfo* type() const { return type_; }
  const std::string& name() const;  // its object's name

  // A disabled component gets no Update, FixedUpdate, LateUpdate, repaint or tap hooks.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;

  // ---- Hooks (public so that registration can see which ones a class overrides) ----
  virtual void Awake() {}       // first activation of its object
  virtual void OnEnable() {}    // every activation (after Awake the first time)
  virtual void Start() {}       // before its first Update, after every Awake of its scene
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}   // only for components that woke
  virtual void OnRepaint() {}   // once per drawn frame, headless too
  virtual void OnMouseDown() {}  // a tap landed on a collider of its object
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}
  virtual void OnTriggerExit2D(Collider2D*) {}
  virtual void OnApplicationPause(bool /*paused*/) {}  // the app went to the background or came back
  virtual void OnApplicationQuit() {}

  // ---- Timed routines and delayed calls, owned by this component ----
  // Runs at once up to its first wait; refused (a log line) while the object is inactive.
  // Ends when the object goes inactive or is destroyed.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();
  // Calls `fn` after `seconds` of game time (or real time), unless this component dies first.
  void Invoke(double seconds, std::function<void()> fn);
  void InvokeRealtime(double seconds, std::function<void()> fn);
  void CancelInvoke();

 private:
  friend class Engine;
  Handle self_;
  Handle owner_;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableDelivered_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
};

// A component reference that reads as null once its component is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : h_(p ? p->handle() : Handle{}) {}
  static Ref FromHandle(Handle h) {
    Ref r;
    r.h_ = h;
    return r;
  }
  T* get() const { return static_cast<T*>(detail::ResolveComponent(h_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return h_ == o.h_; }
  bool operator==(const T* p) const { return get() == p; }
  Handle handle() const { return h_; }

 private:
  Handle h_;
};

// A GameObject reference that reads as null once its object is destroyed.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(std::nullptr_t) {}
  ObjRef(GameObject* p);
  static ObjRef FromHandle(Handle h) {
    ObjRef r;
    r.h_ = h;
    return r;
  }
  GameObject* get() const { return detail::ResolveObject(h_); }
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjRef& o) const { return h_ == o.h_; }
  Handle handle() const { return h_; }

 private:
  Handle h_;
};

// ---- Codecs for references: "@id", "@id/Child/Path" or null -----------------------------

namespace codec {
std::string CompileRef(nlohmann::json& v, const CompileContext& ctx, const TypeInfo* componentType);
Handle DecodeObjectRef(const nlohmann::json& v, const DecodeContext& ctx);
Handle DecodeComponentRef(const nlohmann::json& v, const DecodeContext& ctx, const TypeInfo* type);
}  // namespace codec

template <>
struct Codec<ObjRef> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "object reference";
  static std::string Compile(nlohmann::json& v, const CompileContext& ctx) { return codec::CompileRef(v, ctx, nullptr); }
  static void Decode(const nlohmann::json& v, ObjRef& out, const DecodeContext& ctx) {
    out = ObjRef::FromHandle(codec::DecodeObjectRef(v, ctx));
  }
  static void Remap(ObjRef& r, const HandleMap& map) { r = ObjRef::FromHandle(map(r.handle())); }
};

namespace detail {
Handle RemapComponent(Handle component, const HandleMap& objectMap);
}

template <class T>
struct Codec<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "component reference";
  static std::string Compile(nlohmann::json& v, const CompileContext& ctx) { return codec::CompileRef(v, ctx, TypeOf<T>()); }
  static void Decode(const nlohmann::json& v, Ref<T>& out, const DecodeContext& ctx) {
    out = Ref<T>::FromHandle(codec::DecodeComponentRef(v, ctx, TypeOf<T>()));
  }
  static void Remap(Ref<T>& r, const HandleMap& map) { r = Ref<T>::FromHandle(detail::RemapComponent(r.handle(), map)); }
};

// ---- Bound calls: a list of (object, method, argument) set in scene data ------------------

struct BoundCall {
  ObjRef target;
  std::string method;
  Arg arg;
};

class EventList {
 public:
  std::vector<BoundCall> calls;
  // Runs every bound call, then every listener added in code.
  void Invoke() const;
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  bool empty() const { return calls.empty() && listeners_.empty(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

// [{"target": "@id", "method": "Name", "arg": 3}]  (arg: bool, number, string or {"object": "@id"})
template <>
struct Codec<EventList> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "event list";
  static std::string Compile(nlohmann::json& v, const CompileContext& ctx);
  static void Decode(const nlohmann::json& v, EventList& out, const DecodeContext& ctx);
  static void Remap(EventList& e, const HandleMap& map);
};

// ---- Field and method plumbing (templates of Reflect.h) -----------------------------------

template <class Owner, class M>
FieldInfo MakeField(std::string name, M Owner::*member, bool ownerIsComponent) {
  FieldInfo f;
  f.name = std::move(name);
  f.ops = CodecFor<M>();
  if (ownerIsComponent) {
    if constexpr (std::is_base_of_v<Component, Owner>)
      f.address = [member](void* owner) -> void* {
        return &(static_cast<Owner*>(static_cast<Component*>(owner))->*member);
      };
  } else {
    f.address = [member](void* owner) -> void* { return &(static_cast<Owner*>(owner)->*member); };
  }
  return f;
}

template <class A>
std::remove_cvref_t<A> ArgAs(const Arg& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    return a.kind == ArgKind::Bool ? a.b : a.kind == ArgKind::Int ? a.i != 0 : false;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    return static_cast<D>(a.kind == ArgKind::Float ? static_cast<int>(a.f) : a.kind == ArgKind::Bool ? int(a.b) : a.i);
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(a.kind == ArgKind::Int ? static_cast<float>(a.i) : a.f);
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return D(a.s);
  } else if constexpr (std::is_same_v<D, GameObject*>) {
    return detail::ResolveObject(a.object);
  } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
    return static_cast<D>(detail::FindComponentOn(a.object, TypeOf<std::remove_pointer_t<D>>()));
  } else {
    static_assert(sizeof(D) == 0, "methods called by name take no argument or one bool, int, float, string or object");
  }
}

template <class T>
uint32_t DetectHooks() {
  uint32_t h = 0;
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) h |= kHookUpdate;
  if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) h |= kHookFixedUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) h |= kHookLateUpdate;
  if (!std::is_same_v<decltype(&T::OnRepaint), void (Component::*)()>) h |= kHookRepaint;
  if (!std::is_same_v<decltype(&T::OnMouseDown), void (Component::*)()>) h |= kHookMouseDown;
  if (!std::is_same_v<decltype(&T::OnCollisionEnter2D), void (Component::*)(const Collision2D&)>) h |= kHookCollision;
  if (!std::is_same_v<decltype(&T::OnCollisionExit2D), void (Component::*)(const Collision2D&)>) h |= kHookCollision;
  if (!std::is_same_v<decltype(&T::OnTriggerEnter2D), void (Component::*)(Collider2D*)>) h |= kHookTrigger;
  if (!std::is_same_v<decltype(&T::OnTriggerExit2D), void (Component::*)(Collider2D*)>) h |= kHookTrigger;
  return h;
}

template <class T, class Base>
const TypeInfo* Register(const char* name) {
  static_assert(std::is_base_of_v<Component, T>, "only components are registered");
  static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
  TypeInfo*& slot = detail::TypeSlot<T>();
  if (slot) return slot;
  TypeInfo* info = detail::NewType(name);
  if constexpr (!std::is_same_v<Base, Component>) {
    const TypeInfo* base = TypeOf<Base>();
    if (base) {
      info->base = base;
      info->fields = base->fields;
      info->methods = base->methods;
      info->createFirst = base->createFirst;
    }
  }
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
    info->create = [] { return std::unique_ptr<Component>(new T()); };
  info->hooks = DetectHooks<T>();
  slot = info;
  // Only a Describe taking Reflect<T> is T's own; an inherited one was applied with the base.
  if constexpr (HasDescribe<T>) T::Describe(Reflect<T>(*info));
  return info;
}

}  // namespace qe

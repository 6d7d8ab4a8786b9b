#pragma once
// One registration per component class: the authored fields that scene files set and the
// methods that scene data calls by name. A class describes itself in
//   static void Describe(qe::Reflect<T> r) { QE_FIELD(r, speed); QE_METHOD(r, BT_Play); }
// and is registered once, in a Register...Types() function, with qe::Register<T, Base>("T").
// Plain structs used as field values (gift entries, slot tables) describe themselves the
// same way with qe::StructReflect<S>.
#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Only the declarations: the JSON library itself stays behind the codecs' .cpp files.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Arg.h"
#include "engine/core/Handle.h"

namespace qe {

class Component;
struct TypeInfo;

// ---- Field value codecs -------------------------------------------------------------------

// Compiling a scene checks each authored value and rewrites references ("@id/Child") into
// {"$ref": index}; creating objects decodes the compiled value (no errors left by then).
class CompileContext {
 public:
  virtual ~CompileContext() = default;
  // Resolves "@id" or "@id/Child/Path" to an object index of the scene being compiled, or -1.
  virtual int ResolveRef(std::string_view ref) const = 0;
  // Whether the compiled object `index` carries a component of (or derived from) `type`.
  virtual bool ObjectHas(int index, const TypeInfo* type) const = 0;
  // Whether some component of object `index` has a method `name` taking `kind`.
  virtual std::string CheckMethod(int index, std::string_view name, ArgKind kind) const = 0;
  // The assets folder the file being compiled belongs to ("" when none: nothing to check
  // names against). Compiles run on worker threads too, so codecs take it from here, never
  // from the running engine.
  virtual std::string_view assetsDir() const { return {}; }
};

class DecodeContext {
 public:
  virtual ~DecodeContext() = default;
  virtual Handle ObjectAt(int index) const = 0;  // the created GameObject of a compiled index
};

enum class FieldKind : uint8_t { Other, Bool, Int, Float, String };

struct CodecOps {
  FieldKind kind = FieldKind::Other;
  const char* typeName = "";
  // Checks `v` (and rewrites references in place); returns "" or what is wrong.
  std::string (*compile)(nlohmann::json& v, const CompileContext& ctx) = nullptr;
  void (*decode)(const nlohmann::json& v, void* dst, const DecodeContext& ctx) = nullptr;
  void (*copy)(void* dst, const void* src) = nullptr;
  // A copy of the value kept aside and put back later (an animator restores what its clips moved).
  std::any (*save)(const void* src) = nullptr;
  void (*load)(void* dst, const std::any& saved) = nullptr;
  // Maps every object handle held in the value (copies of a subtree point into the copy).
  void (*remap)(void* value, const std::function<Handle(Handle)>& map) = nullptr;
};

// Codec<T> gives compile/decode/remap for one field type. Specialise it for new value types.
template <class T, class Enable = void>
struct Codec;

template <class T>
const CodecOps* CodecFor();

// ---- Type information ---------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  const CodecOps* ops = nullptr;
  std::function<void*(void* owner)> address;  // owner: Component* (as void*) or struct pointer
  bool hasRange = false;
  double lo = 0, hi = 0;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component*, const Arg&)> call;
};

enum Hook : uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookRepaint = 1u << 3,
  kHookMouseDown = 1u << 4,
  kHookCollision = 1u << 5,
  kHookTrigger = 1u << 6,
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract classes
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  uint32_t hooks = 0;
  bool createFirst = false;  // its Awake runs before the other objects of a loading scene
  std::vector<std::function<void()>> clearStatics;  // static `instance` slots, reset at shutdown

  bool IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == other) return true;
    return false;
  }
  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
};

struct StructInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view n) const;
};

namespace detail {
template <class T>
TypeInfo*& TypeSlot() {
  static TypeInfo* slot = nullptr;
  return slot;
}
TypeInfo* NewType(std::string name);
// Registering a class before its base would silently drop the base's fields: stop loudly.
[[noreturn]] void BaseNotRegistered(const char* name, const char* baseTypeId);
const TypeInfo* FindTypeByName(std::string_view name);
void ForEachType(const std::function<void(TypeInfo&)>& fn);
}  // namespace detail

// The registered info of T (null when T was never registered).
template <class T>
const TypeInfo* TypeOf() {
  return detail::TypeSlot<T>();
}
inline const TypeInfo* FindType(std::string_view name) { return detail::FindTypeByName(name); }

// ---- Describing fields and methods --------------------------------------------------------

template <class Owner, class M>
FieldInfo MakeField(std::string name, M Owner::*member, bool ownerIsComponent);

// Arguments a method called by name may take.
template <class A>
constexpr ArgKind ArgKindOf() {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgKind::String;
  else return ArgKind::Object;  // GameObject* or a component pointer
}

// Turns an Arg into the parameter type of a method (int <-> float and object pointers convert).
template <class A>
std::remove_cvref_t<A> ArgAs(const Arg& a);

template <class T>
class Reflect {
 public:
  using Class = T;
  explicit Reflect(TypeInfo& info) : info_(&info) {}

  template <class M>
  Reflect& Field(const char* name, M T::*member) {
    info_->fields.push_back(MakeField<T, M>(name, member, true));
    return *this;
  }
  // Numeric range, checked when a scene is compiled.
  Reflect& Range(double lo, double hi) {
    info_->fields.back().hasRange = true;
    info_->fields.back().lo = lo;
    info_->fields.back().hi = hi;
    return *this;
  }
  template <class R>
  Reflect& Method(const char* name, R (T::*fn)()) {
    info_->methods.push_back({name, ArgKind::None, [fn](Component* c, const Arg&) { (static_cast<T*>(c)->*fn)(); }});
    return *this;
  }
  template <class R, class A>
  Reflect& Method(const char* name, R (T::*fn)(A)) {
    info_->methods.push_back(
        {name, ArgKindOf<A>(), [fn](Component* c, const Arg& a) { (static_cast<T*>(c)->*fn)(ArgAs<A>(a)); }});
    return *this;
  }
  // A static `instance` slot (or anything else) to clear when the engine shuts down.
  template <class S>
  Reflect& Static(S* slot) {
    info_->clearStatics.push_back([slot] { *slot = S{}; });
    return *this;
  }
  Reflect& CreateFirst() {
    info_->createFirst = true;
    return *this;
  }
  TypeInfo& info() { return *info_; }

 private:
  TypeInfo* info_;
};

template <class S>
class StructReflect {
 public:
  using Class = S;
  explicit StructReflect(StructInfo& info) : info_(&info) {}
  template <class M>
  StructReflect& Field(const char* name, M S::*member) {
    info_->fields.push_back(MakeField<S, M>(name, member, false));
    return *this;
  }
  StructReflect& Range(double lo, double hi) {
    info_->fields.back().hasRange = true;
    info_->fields.back().lo = lo;
    info_->fields.back().hi = hi;
    return *this;
  }

 private:
  StructInfo* info_;
};

#define QE_FIELD(r, member) (r).Field(#member, &std::remove_reference_t<decltype(r)>::Class::member)
#define QE_METHOD(r, method) (r).Method(#method, &std::remove_reference_t<decltype(r)>::Class::method)

// ---- Registration -------------------------------------------------------------------------

template <class T>
concept HasDescribe = requires(Reflect<T> r) { T::Describe(r); };

template <class T>
uint32_t DetectHooks();  // defined in Component.h (needs the hook signatures)

// Registers T (once per process; later calls return the same info). Base must be registered
// first; its fields and methods are inherited.
template <class T, class Base = Component>
const TypeInfo* Register(const char* name);

}  // namespace qe

#include "engine/core/Codec.inl"

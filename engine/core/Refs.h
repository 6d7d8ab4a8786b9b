#pragma once
// References kept past the current call: Ref<T> to a component, ObjRef to an object. Both
// read as null once their target is destroyed. In scene data they are "@id" or "@id/Child".
#include <cstddef>

#include "engine/core/BaseComponent.h"

namespace qe {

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

}  // namespace qe

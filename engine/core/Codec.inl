#pragma once
// Codecs of the field types every module uses. Included from Reflect.h.
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace qe {

using HandleMap = std::function<Handle(Handle)>;

namespace codec {
std::string TypeNameOf(const nlohmann::json& v);
std::string Expected(const char* what, const nlohmann::json& v);
std::string CheckNumber(const nlohmann::json& v, double lo, double hi, bool integral);
// Readers of compiled values (already checked, so they do not fail), out of line so that
// this header needs only the JSON library's declarations.
bool IsBool(const nlohmann::json& v);
bool IsString(const nlohmann::json& v);
bool IsArray(const nlohmann::json& v);
bool ReadBool(const nlohmann::json& v);
int64_t ReadInt(const nlohmann::json& v);
double ReadDouble(const nlohmann::json& v);
std::string ReadString(const nlohmann::json& v);
size_t Count(const nlohmann::json& v);
nlohmann::json& At(nlohmann::json& v, size_t i);
const nlohmann::json& At(const nlohmann::json& v, size_t i);
std::string CompileVec2(nlohmann::json& v);
}  // namespace codec

template <>
struct Codec<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static constexpr const char* name = "bool";
  static std::string Compile(nlohmann::json& v, const CompileContext&) {
    return codec::IsBool(v) ? "" : codec::Expected("true or false", v);
  }
  static void Decode(const nlohmann::json& v, bool& out, const DecodeContext&) { out = codec::ReadBool(v); }
  static void Remap(bool&, const HandleMap&) {}
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static constexpr const char* name = "integer";
  static std::string Compile(nlohmann::json& v, const CompileContext&) {
    return codec::CheckNumber(v, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max()), true);
  }
  static void Decode(const nlohmann::json& v, T& out, const DecodeContext&) { out = static_cast<T>(codec::ReadInt(v)); }
  static void Remap(T&, const HandleMap&) {}
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static constexpr const char* name = "enumeration";
  static std::string Compile(nlohmann::json& v, const CompileContext&) {
    using U = std::underlying_type_t<T>;
    return codec::CheckNumber(v, double(std::numeric_limits<U>::min()), double(std::numeric_limits<U>::max()), true);
  }
  static void Decode(const nlohmann::json& v, T& out, const DecodeContext&) { out = static_cast<T>(codec::ReadInt(v)); }
  static void Remap(T&, const HandleMap&) {}
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr FieldKind kind = FieldKind::Float;
  static constexpr const char* name = "number";
  static std::string Compile(nlohmann::json& v, const CompileContext&) {
    return codec::CheckNumber(v, -double(std::numeric_limits<T>::max()), double(std::numeric_limits<T>::max()), false);
  }
  static void Decode(const nlohmann::json& v, T& out, const DecodeContext&) { out = static_cast<T>(codec::ReadDouble(v)); }
  static void Remap(T&, const HandleMap&) {}
};

template <>
struct Codec<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static constexpr const char* name = "string";
  static std::string Compile(nlohmann::json& v, const CompileContext&) {
    return codec::IsString(v) ? "" : codec::Expected("a string", v);
  }
  static void Decode(const nlohmann::json& v, std::string& out, const DecodeContext&) { out = codec::ReadString(v); }
  static void Remap(std::string&, const HandleMap&) {}
};

// [x, y]
template <>
struct Codec<Vec2> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "vector [x, y]";
  static std::string Compile(nlohmann::json& v, const CompileContext&) { return codec::CompileVec2(v); }
  static void Decode(const nlohmann::json& v, Vec2& out, const DecodeContext&) {
    out = {float(codec::ReadDouble(codec::At(v, 0))), float(codec::ReadDouble(codec::At(v, 1)))};
  }
  static void Remap(Vec2&, const HandleMap&) {}
};

// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<Color> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "colour";
  static std::string Compile(nlohmann::json& v, const CompileContext&);
  static void Decode(const nlohmann::json& v, Color& out, const DecodeContext&);
  static void Remap(Color&, const HandleMap&) {}
};

template <class E>
struct Codec<std::vector<E>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "list";
  static std::string Compile(nlohmann::json& v, const CompileContext& ctx) {
    if (!codec::IsArray(v)) return codec::Expected("a list", v);
    const size_t n = codec::Count(v);
    for (size_t i = 0; i < n; ++i) {
      std::string err = Codec<E>::Compile(codec::At(v, i), ctx);
      if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
    }
    return "";
  }
  static void Decode(const nlohmann::json& v, std::vector<E>& out, const DecodeContext& ctx) {
    out.clear();
    out.resize(codec::Count(v));
    for (size_t i = 0; i < out.size(); ++i) Codec<E>::Decode(codec::At(v, i), out[i], ctx);
  }
  static void Remap(std::vector<E>& value, const HandleMap& map) {
    for (auto& e : value) Codec<E>::Remap(e, map);
  }
};

// Plain structs that describe themselves: {"field": value, ...}; absent fields keep defaults.
template <class S>
concept DescribedStruct = requires(StructReflect<S> r) { S::Describe(r); };

template <class S>
const StructInfo& StructInfoOf() {
  static const StructInfo info = [] {
    StructInfo i;
    StructReflect<S> r(i);
    S::Describe(r);
    return i;
  }();
  return info;
}

namespace codec {
std::string CompileStruct(const StructInfo& info, nlohmann::json& v, const CompileContext& ctx);
void DecodeStruct(const StructInfo& info, const nlohmann::json& v, void* dst, const DecodeContext& ctx);
void RemapStruct(const StructInfo& info, void* value, const HandleMap& map);
}  // namespace codec

template <DescribedStruct S>
struct Codec<S> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "object";
  static std::string Compile(nlohmann::json& v, const CompileContext& ctx) {
    return codec::CompileStruct(StructInfoOf<S>(), v, ctx);
  }
  static void Decode(const nlohmann::json& v, S& out, const DecodeContext& ctx) {
    codec::DecodeStruct(StructInfoOf<S>(), v, &out, ctx);
  }
  static void Remap(S& value, const HandleMap& map) { codec::RemapStruct(StructInfoOf<S>(), &value, map); }
};

template <class T>
const CodecOps* CodecFor() {
  static const CodecOps ops = [] {
    CodecOps o;
    o.kind = Codec<T>::kind;
    o.typeName = Codec<T>::name;
    o.compile = [](nlohmann::json& v, const CompileContext& c) { return Codec<T>::Compile(v, c); };
    o.decode = [](const nlohmann::json& v, void* dst, const DecodeContext& c) {
      Codec<T>::Decode(v, *static_cast<T*>(dst), c);
    };
    o.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
    o.save = [](const void* src) { return std::any(*static_cast<const T*>(src)); };
    o.load = [](void* dst, const std::any& saved) {
      if (const T* v = std::any_cast<T>(&saved)) *static_cast<T*>(dst) = *v;
    };
    o.remap = [](void* value, const HandleMap& map) { Codec<T>::Remap(*static_cast<T*>(value), map); };
    return o;
  }();
  return &ops;
}

}  // namespace qe

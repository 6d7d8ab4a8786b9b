/*
 * Holds the type registry and turns JSON values into live fields in two passes. Compile checks a
 * value and may rewrite it in place, returning an empty string on success or a message saying what
 * is wrong. Decode then reads the value into memory and relies on the shape Compile accepted, so
 * it must not run on unchecked JSON. References show the split: "@id" becomes an index at compile
 * time and a handle at decode time. Remap later swaps handles in values already decoded, and
 * EventList::Invoke sends decoded calls to their targets.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qe {

// ---- Type registry --------------------------------------------------------------------------

namespace {
// Built on the first call, so registration that runs during static initialisation of another file
// finds it ready.
std::deque<TypeInfo>& Types() {
  static std::deque<TypeInfo> types;  // stable addresses
  return types;
}
}  // namespace

TypeInfo* detail::NewType(std::string name) {
  Types().emplace_back();
  Types().back().name = std::move(name);
  return &Types().back();
}
void detail::BaseNotRegistered(const char* name, const char* baseTypeId) {
  std::fprintf(stderr, "Register<%s>: its base class (%s) is not registered yet; register the base first\n", name,
               baseTypeId);
  std::abort();
}

const TypeInfo* detail::FindTypeByName(std::string_view name) {
  for (auto& t : Types())
    if (t.name == name) return &t;
  return nullptr;
}
void detail::ForEachType(const std::function<void(TypeInfo&)>& fn) {
  for (auto& t : Types()) fn(t);
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
  // Later entries are the derived class's own: they win over inherited ones of the same name.
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}
const FieldInfo* StructInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const char* ArgKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Object: return "object";
  }
  return "?";
}

// ---- Value checks ---------------------------------------------------------------------------

std::string codec::TypeNameOf(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    default: return "something else";
  }
}

bool codec::IsBool(const nlohmann::json& v) { return v.is_boolean(); }
bool codec::IsString(const nlohmann::json& v) { return v.is_string(); }
bool codec::IsArray(const nlohmann::json& v) { return v.is_array(); }
bool codec::ReadBool(const nlohmann::json& v) { return v.is_boolean() && v.get<bool>(); }
// CheckNumber accepts 3.0 as an integer without rewriting it, so a float can arrive here; the cast
// drops any fraction, and a value that is no number reads as 0.
int64_t codec::ReadInt(const nlohmann::json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number()) return static_cast<int64_t>(v.get<double>());
  return 0;
}
double codec::ReadDouble(const nlohmann::json& v) { return v.is_number() ? v.get<double>() : 0.0; }
std::string codec::ReadString(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
size_t codec::Count(const nlohmann::json& v) { return v.is_array() || v.is_object() ? v.size() : 0; }
// The mutable operator[] of nlohmann grows an array with nulls up to i, so i must be below
// Count(v) if the value is to stay as it is. The const overload below cannot grow, hence its
// bounds test and shared null.
nlohmann::json& codec::At(nlohmann::json& v, size_t i) { return v[i]; }
const nlohmann::json& codec::At(const nlohmann::json& v, size_t i) {
  static const nlohmann::json null;
  return v.is_array() && i < v.size() ? v[i] : null;
}
std::string codec::CompileVec2(nlohmann::json& v) {
  if (!v.is_array() || v.size() != 2) return codec::Expected("[x, y]", v);
  for (auto& e : v) {
    // The limits sit just below the largest float, about 3.4028e38, so an accepted number can be
    // narrowed to float without overflowing.
    std::string err = codec::CheckNumber(e, -3.4e38, 3.4e38, false);
    if (!err.empty()) return err;
  }
  return "";
}

std::string codec::Expected(const char* what, const nlohmann::json& v) {
  return std::string("expected ") + what + ", got " + TypeNameOf(v);
}

std::string codec::CheckNumber(const nlohmann::json& v, double lo, double hi, bool integral) {
  if (!v.is_number()) return Expected(integral ? "an integer" : "a number", v);
  if (integral) {
    if (v.is_number_float()) {
      const double d = v.get<double>();
      if (!std::isfinite(d)) return "not a finite number";
      if (d != std::floor(d)) return "expected an integer, got " + v.dump();
    }
    if (v.is_number_unsigned()) {
      if (double(v.get<uint64_t>()) > hi) return "out of range: " + v.dump();
      return "";
    }
    const double d = v.is_number_integer() ? double(v.get<int64_t>()) : v.get<double>();
    if (d < lo || d > hi) return "out of range: " + v.dump();
    return "";
  }
  const double d = v.get<double>();
  // NaN makes both comparisons below false and would pass as in range, so it is caught first.
  if (!std::isfinite(d)) return "not a finite number";
  if (d < lo || d > hi) return "out of range: " + v.dump();
  return "";
}

// ---- Colour ---------------------------------------------------------------------------------

static bool ParseHexColor(const std::string& s, Color& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // A six-digit colour keeps 255 as its alpha: "#ff8000" gives 1, 128/255, 0, 1. The result is
  // stored only once every pair has parsed, so a failure leaves out unchanged.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    unsigned x = 0;
    // sscanf skips leading spaces and takes signs, so "# f0000" would still yield a number here;
    // the digit test after it refuses such text.
    if (std::sscanf(s.c_str() + 1 + i * 2, "%2x", &x) != 1) return false;
    for (size_t k = 1 + i * 2; k < 3 + i * 2; ++k)
      if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
    v[i] = x;
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

std::string Codec<Color>::Compile(nlohmann::json& v, const CompileContext&) {
  if (v.is_string()) {
    Color c;
    return ParseHexColor(v.get<std::string>(), c) ? "" : "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return codec::Expected("[r, g, b] or [r, g, b, a]", v);
  for (auto& e : v) {
    std::string err = codec::CheckNumber(e, 0, 1, false);
    if (!err.empty()) return "colour channels are 0..1: " + err;
  }
  return "";
}

// Relies on Compile having accepted v: the indexing assumes three or four numbers, and the result
// of the hex parse is not looked at.
void Codec<Color>::Decode(const nlohmann::json& v, Color& out, const DecodeContext&) {
  if (v.is_string()) {
    ParseHexColor(v.get<std::string>(), out);
    return;
  }
  out = {float(v[0].get<double>()), float(v[1].get<double>()), float(v[2].get<double>()),
         v.size() == 4 ? float(v[3].get<double>()) : 1.0f};
}

// ---- Structs --------------------------------------------------------------------------------

static std::string CheckRange(const FieldInfo& f, const nlohmann::json& v) {
  if (!f.hasRange || !v.is_number()) return "";
  const double d = v.get<double>();
  if (d < f.lo || d > f.hi) {
    // A stream prints the bounds short, as 0..1, where std::to_string would give
    // 0.000000..1.000000.
    std::ostringstream os;
    os << "out of range " << f.lo << ".." << f.hi << ": " << v.dump();
    return os.str();
  }
  return "";
}

// Stops at the first bad field, by which time earlier fields may already have been rewritten in
// place. Each level puts its key in front of the message, so an unknown x in a struct field pos
// reads "pos: x: unknown field".
std::string codec::CompileStruct(const StructInfo& info, nlohmann::json& v, const CompileContext& ctx) {
  if (!v.is_object()) return Expected("an object", v);
  for (auto it = v.begin(); it != v.end(); ++it) {
    const FieldInfo* f = info.FindField(it.key());
    if (!f) return it.key() + ": unknown field";
    std::string err = f->ops->compile(it.value(), ctx);
    if (err.empty()) err = CheckRange(*f, it.value());
    if (!err.empty()) return it.key() + ": " + err;
  }
  return "";
}

// Walks the keys that are present, so a field missing from the JSON keeps whatever dst already
// holds.
void codec::DecodeStruct(const StructInfo& info, const nlohmann::json& v, void* dst, const DecodeContext& ctx) {
  for (auto it = v.begin(); it != v.end(); ++it)
    if (const FieldInfo* f = info.FindField(it.key())) f->ops->decode(it.value(), f->address(dst), ctx);
}

// Walks every field, unlike DecodeStruct, because a live value no longer tells which of its fields
// came from JSON.
void codec::RemapStruct(const StructInfo& info, void* value, const HandleMap& map) {
  for (const FieldInfo& f : info.fields) f.ops->remap(f.address(value), map);
}

// ---- References -----------------------------------------------------------------------------

std::string codec::CompileRef(nlohmann::json& v, const CompileContext& ctx, const TypeInfo* componentType) {
  if (v.is_null()) return "";
  if (v.is_object() && v.size() == 1 && v.contains("$ref")) return "";  // compiled already (prefab copy)
  if (!v.is_string()) return Expected("a reference \"@id\" or null", v);
  const std::string s = v.get<std::string>();
  if (s.empty() || s[0] != '@') return "expected a reference \"@id\", got \"" + s + "\"";
  const int index = ctx.ResolveRef(s);
  if (index < 0) return "no object \"" + s + "\"";
  if (componentType && !ctx.ObjectHas(index, componentType))
    return "\"" + s + "\" has no " + componentType->name + " component";
  // If "@door" resolves to object 3, v becomes {"$ref": 3}, so decoding needs no names.
  v = nlohmann::json{{"$ref", index}};
  return "";
}

// Null, and an object without "$ref", give an empty handle rather than an error.
Handle codec::DecodeObjectRef(const nlohmann::json& v, const DecodeContext& ctx) {
  if (!v.is_object()) return {};
  auto it = v.find("$ref");
  return it == v.end() ? Handle{} : ctx.ObjectAt(it->get<int>());
}

Handle codec::DecodeComponentRef(const nlohmann::json& v, const DecodeContext& ctx, const TypeInfo* type) {
  GameObject* go = detail::ResolveObject(DecodeObjectRef(v, ctx));
  // The component is looked up now, so it must already be on the object; otherwise the reference
  // comes out empty.
  Component* c = go ? go->GetComponent(type) : nullptr;
  return c ? c->handle() : Handle{};
}

// ---- Bound calls ----------------------------------------------------------------------------

static std::string CompileArg(nlohmann::json& a, const CompileContext& ctx, ArgKind& kind) {
  // The JSON spelling picks the kind that is later handed to CheckMethod: 2 is an Int, 2.0 a
  // Float, and null counts as no argument.
  if (a.is_null()) kind = ArgKind::None;
  else if (a.is_boolean()) kind = ArgKind::Bool;
  else if (a.is_number_integer() || a.is_number_unsigned()) {
    kind = ArgKind::Int;
    // The limits are those of a 32-bit int, since Decode narrows the value to int.
    return codec::CheckNumber(a, -2147483648.0, 2147483647.0, true);
  } else if (a.is_number_float()) {
    kind = ArgKind::Float;
    return codec::CheckNumber(a, -3.4e38, 3.4e38, false);
  } else if (a.is_string()) kind = ArgKind::String;
  else if (a.is_object() && a.contains("object")) {
    kind = ArgKind::Object;
    return codec::CompileRef(a["object"], ctx, nullptr);
  } else {
    return "arg: expected a bool, number, string or {\"object\": \"@id\"}";
  }
  return "";
}

std::string Codec<EventList>::Compile(nlohmann::json& v, const CompileContext& ctx) {
  if (!v.is_array()) return codec::Expected("a list of calls", v);
  for (size_t i = 0; i < v.size(); ++i) {
    nlohmann::json& call = v[i];
    const std::string at = "[" + std::to_string(i) + "]: ";
    if (!call.is_object()) return at + codec::Expected("{\"target\": \"@id\", \"method\": \"Name\"}", call);
    for (auto it = call.begin(); it != call.end(); ++it)
      if (it.key() != "target" && it.key() != "method" && it.key() != "arg") return at + it.key() + ": unknown field";
    if (!call.contains("target") || !call.contains("method") || !call["method"].is_string())
      return at + "a call needs \"target\" and \"method\"";
    // Must come before CheckMethod, which is given the index that CompileRef stores in place of
    // the "@id".
    std::string err = codec::CompileRef(call["target"], ctx, nullptr);
    if (!err.empty()) return at + "target: " + err;
    if (call["target"].is_null()) continue;  // a call to nothing is kept and does nothing
    // Stays None when "arg" is left out, so the method is still checked, as one called without an
    // argument.
    ArgKind kind = ArgKind::None;
    if (call.contains("arg")) {
      err = CompileArg(call["arg"], ctx, kind);
      if (!err.empty()) return at + err;
    }
    err = ctx.CheckMethod(call["target"]["$ref"].get<int>(), call["method"].get<std::string>(), kind);
    if (!err.empty()) return at + err;
  }
  return "";
}

void Codec<EventList>::Decode(const nlohmann::json& v, EventList& out, const DecodeContext& ctx) {
  // Decoding replaces the bound calls but leaves listeners_ alone.
  out.calls.clear();
  for (auto& call : v) {
    BoundCall b;
    b.target = ObjRef::FromHandle(codec::DecodeObjectRef(call["target"], ctx));
    b.method = call["method"].get<std::string>();
    // Uses find because the const operator[] of nlohmann requires the key to exist. A null arg
    // matches no branch below and leaves b.arg as it was constructed.
    if (auto it = call.find("arg"); it != call.end()) {
      const auto& a = *it;
      if (a.is_boolean()) b.arg = Arg::Bool(a.get<bool>());
      else if (a.is_number_integer() || a.is_number_unsigned()) b.arg = Arg::Int(int(a.get<int64_t>()));
      else if (a.is_number_float()) b.arg = Arg::Float(float(a.get<double>()));
      else if (a.is_string()) b.arg = Arg::String(a.get<std::string>());
      else if (a.is_object()) b.arg = Arg::Object(codec::DecodeObjectRef(a["object"], ctx));
    }
    out.calls.push_back(std::move(b));
  }
}

void Codec<EventList>::Remap(EventList& e, const HandleMap& map) {
  for (auto& c : e.calls) {
    c.target = ObjRef::FromHandle(map(c.target.handle()));
    if (c.arg.kind == ArgKind::Object) c.arg.object = map(c.arg.object);
  }
}

void EventList::Invoke() const {
  // Copy first: a call may change the list it came from.
  const std::vector<BoundCall> copy = calls;
  // Copied before the first call as well, so a listener added while the list runs waits for the
  // next Invoke, and one removed meanwhile still gets this one.
  const auto listeners = listeners_;
  // Each target is looked up when its turn comes, so one that no longer resolves is skipped and
  // the rest still run.
  for (const BoundCall& c : copy)
    if (GameObject* go = c.target.get()) go->SendMessage(c.method, c.arg);
  for (auto& fn : listeners) fn();
}

}  // namespace qe

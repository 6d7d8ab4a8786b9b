#pragma once
// Bound calls set in scene data (a button's clicks, a screen's "next"): a list of (object,
// method, argument), plus listeners added in code.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Refs.h"

namespace qe {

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

}  // namespace qe

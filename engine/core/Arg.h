#pragma once
// The one optional argument of a method called by name (button clicks, animation cues,
// bound event lists, SendMessage).
#include <string>

#include "engine/core/Handle.h"

namespace qe {

enum class ArgKind : uint8_t { None, Bool, Int, Float, String, Object };

struct Arg {
  ArgKind kind = ArgKind::None;
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  Handle object;  // a GameObject

  Arg() = default;
  static Arg Bool(bool v) { Arg a; a.kind = ArgKind::Bool; a.b = v; return a; }
  static Arg Int(int v) { Arg a; a.kind = ArgKind::Int; a.i = v; return a; }
  static Arg Float(float v) { Arg a; a.kind = ArgKind::Float; a.f = v; return a; }
  static Arg String(std::string v) { Arg a; a.kind = ArgKind::String; a.s = std::move(v); return a; }
  static Arg Object(Handle v) { Arg a; a.kind = ArgKind::Object; a.object = v; return a; }
};

const char* ArgKindName(ArgKind k);

}  // namespace qe

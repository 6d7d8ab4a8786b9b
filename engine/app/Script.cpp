#include "engine/time/WallClock.h"
#include "engine/app/Script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace qe {

namespace {
int FramesFor(const Engine& e, double seconds) {
  return int(std::ceil(seconds * 1e9 / double(e.options().frameNanos) - 1e-9));
}
}  // namespace

bool RunScript(Engine& engine, const std::string& path, const ScriptHooks& hooks, ScriptResult& result,
               std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot read";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const auto steps = nlohmann::json::parse(ss.str(), nullptr, false);
  if (steps.is_discarded() || !steps.is_array()) {
    if (error) *error = path + ": expected a JSON list of steps";
    return false;
  }
  static const char* kinds[] = {"wait_frames", "wait_seconds", "wait_active", "wait_gone", "tap",
                                "tap_object",  "key",          "advance_clock", "screenshot", "call"};
  // Check every step before running any.
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    bool known = false;
    if (s.is_object())
      for (const char* k : kinds) known = known || s.contains(k);
    if (!known) {
      if (error) *error = path + ": step " + std::to_string(i + 1) + ": unknown step " + s.dump();
      return false;
    }
  }
  auto fail = [&](size_t i, const nlohmann::json& s, const std::string& why) {
    result.ok = false;
    result.failure = "step " + std::to_string(i + 1) + " " + s.dump() + ": " + why;
    Log::Error("script: " + result.failure);
  };
  for (size_t i = 0; i < steps.size() && !engine.quitRequested(); ++i) {
    const auto& s = steps[i];
    const double timeout = s.value("timeout", 10.0);
    if (s.contains("wait_frames")) {
      engine.Step(s["wait_frames"].get<int>());
    } else if (s.contains("wait_seconds")) {
      engine.Step(FramesFor(engine, s["wait_seconds"].get<double>()));
    } else if (s.contains("wait_active") || s.contains("wait_gone")) {
      const bool gone = s.contains("wait_gone");
      const std::string target = (gone ? s["wait_gone"] : s["wait_active"]).get<std::string>();
      const int limit = FramesFor(engine, timeout);
      bool met = false;
      for (int f = 0; f <= limit; ++f) {
        const bool present = engine.FindObject(target, false) != nullptr;
        if (present != gone) {
          met = true;
          break;
        }
        engine.Step(1);
      }
      if (!met) fail(i, s, "not met within " + std::to_string(timeout) + " s");
    } else if (s.contains("tap")) {
      const auto& p = s["tap"];
      if (!hooks.tapAt || !hooks.tapAt({p[0].get<float>(), p[1].get<float>()})) fail(i, s, "tap not delivered");
    } else if (s.contains("tap_object")) {
      GameObject* go = engine.FindObject(s["tap_object"].get<std::string>(), false);
      if (!go) fail(i, s, "no active object of that name");
      else if (!hooks.tapObject || !hooks.tapObject(go)) fail(i, s, "tap not delivered");
    } else if (s.contains("key")) {
      if (!hooks.pressKey || !hooks.pressKey(s["key"].get<std::string>())) fail(i, s, "unknown key");
    } else if (s.contains("advance_clock")) {
      if (ManualWallClock* c = engine.manualClock()) c->Advance(int64_t(s["advance_clock"].get<double>() * 1e6));
    } else if (s.contains("screenshot")) {
      if (!hooks.screenshot || !hooks.screenshot(s["screenshot"].get<std::string>())) fail(i, s, "no drawing to capture");
    } else if (s.contains("call")) {
      const auto& c = s["call"];
      GameObject* go = engine.FindObject(c.value("object", std::string()), true);
      Arg arg;
      if (c.contains("arg")) {
        const auto& a = c["arg"];
        if (a.is_boolean()) arg = Arg::Bool(a.get<bool>());
        else if (a.is_number_integer()) arg = Arg::Int(a.get<int>());
        else if (a.is_number()) arg = Arg::Float(a.get<float>());
        else if (a.is_string()) arg = Arg::String(a.get<std::string>());
      }
      if (!go || !go->SendMessage(c.value("method", std::string()), arg)) fail(i, s, "no such object or method");
    }
    if (!result.ok) break;
  }
  return true;
}

}  // namespace qe

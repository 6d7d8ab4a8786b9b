/*
 * Turns a JSON list into checked Step records, then plays them against an engine. CheckSteps
 * validates the whole list through CheckStep before RunScript touches the engine, so the run loop
 * can cast and use values without checking them again. Lookups, clock changes and calls go
 * straight to the engine, while taps, keys and screenshots go through the caller's hooks. The loop
 * itself steps frames only for the wait kinds, and the first failing step ends the run.
 */
#include "engine/app/Script.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/json/DataReader.h"
#include "engine/time/WallClock.h"

namespace qe {

namespace {

// Rounds up to whole frames: at 20,000,000 ns a frame, 0.05 s is 2.5 frames and gives 3. The 1e-9
// keeps a result a hair above a whole number from adding a frame.
int FramesFor(const Engine& e, double seconds) {
  return int(std::ceil(seconds * 1e9 / double(e.options().frameNanos) - 1e-9));
}

// Order matters when an object holds more than one of these keys: the first match here becomes the
// kind, so a step with both tap and key is a tap.
const char* const kKinds[] = {"wait_frames", "wait_seconds", "wait_active", "wait_gone", "tap",
                              "tap_object",  "key",          "advance_clock", "screenshot", "call"};

// One step, checked before anything runs: every value has its type and a sane range.
struct Step {
  std::string kind;
  std::string text;  // the step as written, for messages
  int64_t frames = 0;
  // Both in seconds; only wait_active and wait_gone read timeout.
  double seconds = 0, timeout = 10;
  std::string name;  // object, key, screenshot file or method
  std::string object;
  Vec2 point;
  Arg arg;
};

bool NonEmpty(const DataNode& n, std::string& out) {
  const std::optional<std::string> s = n.RequireString();
  if (!s) return false;
  if (s->empty()) return n.Fault("expected a name, found an empty string");
  out = *s;
  return true;
}

bool CheckStep(const DataNode& s, Step& step) {
  if (!s.IsObject()) return s.Fault("expected a step object, found " + s.value().Dump());
  for (const char* k : kKinds)
    if (s.Has(k)) {
      step.kind = k;
      break;
    }
  if (step.kind.empty()) return s.Fault("unknown step " + s.value().Dump());
  step.text = s.value().Dump();
  const DataNode v = s[step.kind];
  if (s.Has("timeout")) {
    const auto t = s["timeout"].RequireNumber(0, 86400);
    if (!t) return false;
    step.timeout = *t;
  }
  if (step.kind == "wait_frames") {
    // The upper bound fits an int, which RunScript casts to.
    const auto f = v.RequireInteger(0, 100'000'000);
    if (!f) return false;
    step.frames = *f;
  } else if (step.kind == "wait_seconds") {
    const auto t = v.RequireNumber(0, 86400);
    if (!t) return false;
    step.seconds = *t;
  } else if (step.kind == "wait_active" || step.kind == "wait_gone" || step.kind == "tap_object" ||
             step.kind == "key" || step.kind == "screenshot") {
    return NonEmpty(v, step.name);
  } else if (step.kind == "tap") {
    if (!v.IsArray() || v.Count() != 2) return v.Fault("expected a point [x, y], found " + v.value().Dump());
    const auto x = v[0].RequireNumber(-1e6, 1e6), y = v[1].RequireNumber(-1e6, 1e6);
    if (!x || !y) return false;
    step.point = {float(*x), float(*y)};
  } else if (step.kind == "advance_clock") {
    const auto t = v.RequireNumber(-1e9, 1e9);  // seconds
    if (!t) return false;
    step.seconds = *t;
  } else if (step.kind == "call") {
    if (!v.ExpectObject()) return false;
    if (!NonEmpty(v["object"], step.object) || !NonEmpty(v["method"], step.name)) return false;
    const DataNode a = v["arg"];
    // Whole numbers that fit an int become Int and other numbers Float: 3 is Int, while 3.5 and
    // 3000000000 are Float. Null leaves the default Arg.
    if (a.IsBool()) step.arg = Arg::Bool(a.value().AsBool());
    else if (a.value().raw().is_number_integer() && std::fabs(a.value().AsNumber()) <= 2147483647.0)
      step.arg = Arg::Int(int(a.Integer()));
    else if (a.IsNumber()) {
      const auto f = a.RequireNumber(-3.4e38, 3.4e38);
      if (!f) return false;
      step.arg = Arg::Float(float(*f));
    } else if (a.IsString()) step.arg = Arg::String(a.String());
    else if (!a.IsNull()) return a.Fault("expected true, false, a number or a string");
  }
  return true;
}

// Every step checked; false with `error` at the first fault.
bool CheckSteps(const DataReader& file, std::vector<Step>& steps, std::string* error) {
  if (!file.parsed()) {
    if (error) *error = file.firstFault();
    return false;
  }
  const DataNode root = file.root();
  if (!root.IsArray()) {
    if (error) *error = file.label() + ": expected a JSON list of steps";
    return false;
  }
  steps.assign(root.Count(), Step{});
  // Stops at the first fault, so the steps after it are still blank and the list must not be run.
  for (size_t i = 0; i < steps.size(); ++i)
    if (!CheckStep(root[i].Named("step " + std::to_string(i + 1)), steps[i])) {
      if (error) *error = file.firstFault();
      return false;
    }
  return true;
}

}  // namespace

std::string CheckScriptText(const std::string& label, std::string_view text) {
  std::vector<Step> steps;
  std::string error;
  CheckSteps(DataReader::FromText(label, text), steps, &error);
  return error;
}

bool RunScript(Engine& engine, const std::string& path, const ScriptHooks& hooks, ScriptResult& result,
               std::string* error) {
  // Check every step before running any.
  std::vector<Step> steps;
  // False means the script never started. Once it runs, the function returns true even if a step
  // fails, so callers must read result.ok as well. The result has to come in with ok true, or the
  // loop ends after one step.
  if (!CheckSteps(DataReader::FromFile(path, path), steps, error)) return false;
  auto fail = [&](size_t i, const std::string& why) {
    result.ok = false;
    result.failure = "step " + std::to_string(i + 1) + " " + steps[i].text + ": " + why;
    Log::Error("script: " + result.failure);
  };
  // A quit request ends the script between steps and is not counted as a failure.
  for (size_t i = 0; i < steps.size() && !engine.quitRequested(); ++i) {
    const Step& s = steps[i];
    if (s.kind == "wait_frames") {
      engine.Step(int(s.frames));
    } else if (s.kind == "wait_seconds") {
      engine.Step(FramesFor(engine, s.seconds));
    } else if (s.kind == "wait_active" || s.kind == "wait_gone") {
      const bool gone = s.kind == "wait_gone";
      const int limit = FramesFor(engine, s.timeout);
      bool met = false;
      // The state is tested before each frame, so one that already holds costs no frame and a
      // timeout of 0 still gets one test.
      for (int f = 0; f <= limit; ++f) {
        // Looks up active objects only, so one that was merely deactivated counts as gone.
        const bool present = engine.FindObject(s.name, false) != nullptr;
        if (present != gone) {
          met = true;
          break;
        }
        engine.Step(1);
      }
      if (!met) fail(i, "not met within " + std::to_string(s.timeout) + " s");
    } else if (s.kind == "tap") {
      if (!hooks.tapAt || !hooks.tapAt(s.point)) fail(i, "tap not delivered");
    } else if (s.kind == "tap_object") {
      GameObject* go = engine.FindObject(s.name, false);
      if (!go) fail(i, "no active object of that name");
      else if (!hooks.tapObject || !hooks.tapObject(go)) fail(i, "tap not delivered");
    } else if (s.kind == "key") {
      if (!hooks.pressKey || !hooks.pressKey(s.name)) fail(i, "unknown key");
    } else if (s.kind == "advance_clock") {
      // Seconds become millionths: 1.5 advances by 1500000. Without a manual clock the step does
      // nothing and still passes.
      if (ManualWallClock* c = engine.manualClock()) c->Advance(int64_t(s.seconds * 1e6));
    } else if (s.kind == "screenshot") {
      if (!hooks.screenshot || !hooks.screenshot(s.name)) fail(i, "no drawing to capture");
    } else if (s.kind == "call") {
      // Unlike tap_object, this lookup also reaches inactive objects.
      GameObject* go = engine.FindObject(s.object, true);
      if (!go || !go->SendMessage(s.name, s.arg)) fail(i, "no such object or method");
    }
    if (!result.ok) break;
  }
  return true;
}

}  // namespace qe

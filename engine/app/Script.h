#pragma once
// Timed input for testers: a JSON list of steps run deterministically (format in README).
#include <functional>
#include <string>

#include "engine/core/Engine.h"

namespace qe {

// What a script can do beyond the engine core; the app fills in what its modules offer.
struct ScriptHooks {
  std::function<bool(Vec2 pixels)> tapAt;
  std::function<bool(GameObject* object)> tapObject;
  std::function<bool(const std::string& key)> pressKey;
  std::function<bool(const std::string& pngPath)> screenshot;
};

struct ScriptResult {
  bool ok = true;
  std::string failure;  // "step 3 (wait_active \"WinMenu\"): not met within 5 s"
};

// Parses the script; false with `error` when it is faulty (nothing runs then).
bool RunScript(Engine& engine, const std::string& path, const ScriptHooks& hooks, ScriptResult& result,
               std::string* error);

}  // namespace qe

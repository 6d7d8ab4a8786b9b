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

// Reads the script through the checking reader and checks every step first; false with
// `error` ("file: step 3: wait_frames: expected a whole number, ...") when the file or a step
// is faulty, and then nothing runs.
bool RunScript(Engine& engine, const std::string& path, const ScriptHooks& hooks, ScriptResult& result,
               std::string* error);
// Checks a script's text without running it: "" or the first fault.
std::string CheckScriptText(const std::string& label, std::string_view text);

}  // namespace qe

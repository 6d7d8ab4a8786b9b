#pragma once
// Which engine modules the program runs with (window or headless), in one place for the app,
// the test harness and the benchmarks.
#include <functional>
#include <string>
#include <vector>

#include "engine/app/Script.h"
#include "engine/core/Engine.h"
#include "engine/time/Routine.h"

struct ModuleOptions {
  bool headless = true;
  bool offscreen = false;  // headless drawing for screenshots
  bool tablet = false;
  bool fullscreen = false;
  std::string window;  // "WxH"
  std::string lang;
  std::string saveDir;  // the data folder: progress, the sprite cache, captures
};

std::string DefaultAssetsDir();
std::string DefaultSaveDir();
bool InstallModules(qe::Engine& engine, const ModuleOptions& options);
// The modules a headless test boots with (physics, input, recording audio).
std::vector<std::function<void(qe::Engine&)>> HeadlessInstallers();
qe::ScriptHooks ScriptHooksFor(qe::Engine& engine);
// Paces a windowed frame loop (vsync does it when there is a window).
void WaitForNextFrame(qe::Engine& engine);

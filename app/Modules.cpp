#include "app/Modules.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/audio/AudioSystem.h"

std::string DefaultAssetsDir() {
  if (const char* env = std::getenv("QUILLORY_ASSETS")) return env;
  if (std::filesystem::exists("assets/scenes")) return "assets";
#ifdef QUILLORY_ASSETS
  return QUILLORY_ASSETS;
#else
  return "assets";
#endif
}

std::string DefaultSaveDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quillory";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quillory";
  return "save";
}

std::vector<std::function<void(qe::Engine&)>> HeadlessInstallers() {
  return {[](qe::Engine& e) { qe::InstallAudio(e, true); }};
}

bool InstallModules(qe::Engine& engine, const ModuleOptions& options) {
  qe::InstallAudio(engine, options.headless);
  return true;
}

qe::ScriptHooks ScriptHooksFor(qe::Engine&) { return {}; }

void WaitForNextFrame(qe::Engine& engine) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(engine.options().frameNanos));
}

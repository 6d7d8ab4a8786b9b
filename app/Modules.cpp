#include "app/Modules.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/app/Harness.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"
#include "engine/net/ScriptedWebBackend.h"
#include "engine/net/Web.h"
#include "engine/services/Services.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/Platform.h"

namespace {
bool g_window = false;  // a window paces frames itself
}

std::string DefaultAssetsDir() {
  if (const char* env = std::getenv("QUILLORY_ASSETS")) return env;
  // An unpacked or installed game: assets next to the program, or in the share folder beside
  // its bin folder (cmake --install puts them there).
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path dir = exe.parent_path();
    for (const auto& candidate : {dir / "assets", dir.parent_path() / "share" / "quillory" / "assets"})
      if (std::filesystem::exists(candidate / "scenes", ec)) return candidate.string();
  }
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
  return {
      [](qe::Engine& e) { qe::InstallPhysics(e); },
      [](qe::Engine& e) { qe::InstallInput(e); },
      [](qe::Engine& e) { qe::InstallUi(e); },
      [](qe::Engine& e) { qe::InstallAudio(e, true); },
      // Nothing leaves a test: scripted web answers and a scripted ad network.
      [](qe::Engine& e) {
        const qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
        qe::InstallWeb(e, std::make_unique<qe::ScriptedWebBackend>(), s.web);
        qe::InstallServices(e, {.settings = s, .adNetwork = std::make_unique<qe::ScriptedAdNetwork>()});
      },
  };
}

bool InstallModules(qe::Engine& engine, const ModuleOptions& options) {
  qe::InstallPhysics(engine);
  qe::InstallInput(engine);  // before the display: the UI takes presses from it
  if (!options.lang.empty()) qe::Platform::SetLanguageOverride(options.lang);
  if (!options.saveDir.empty()) qe::Platform::SetDataFolderOverride(options.saveDir);
  g_window = false;
  if (options.headless) {
    if (options.offscreen) qe::InstallOffscreen(engine, qe::Screen::width(), qe::Screen::height());
    else qe::InstallUi(engine);
  } else {
    qe::WindowOptions w;
    w.fullscreen = options.fullscreen;
    if (!options.window.empty()) {
      if (!qe::ParseWindowSize(options.window, w.width, w.height)) {
        std::fprintf(stderr, "quillory: --window takes WxH, for example 1280x720\n");
        return false;
      }
      w.fixedWindow = true;  // a size asked for on the command line stays, whatever the game requests
    }
    w.rememberPlacement = !w.fixedWindow;
    g_window = qe::InstallWindow(engine, w);
    if (!g_window) qe::InstallUi(engine);  // no display: the game runs on without drawing
  }
  qe::InstallAudio(engine, options.headless);
  const qe::ServiceSettings services = qe::ServiceSettings::Load(engine.options().assetsDir + "/config/services.json");
  qe::InstallWeb(engine, qe::MakeCurlWebBackend(), services.web);
  qe::InstallServices(engine, {.settings = services, .adNetwork = nullptr});
  // Reminders reach the desktop only from a window the player can minimise.
  if (g_window) qe::InstallNotifications(engine, qe::MakeDesktopNotifications("quillory"));
  return true;
}

qe::ScriptHooks ScriptHooksFor(qe::Engine& engine) {
  qe::ScriptHooks h;
  // Each input step runs its press and release frames, so the next step sees the result.
  h.tapAt = [&engine](qe::Vec2 p) {
    if (!qe::Input::TapAt(p)) return false;
    engine.Step(2);
    return true;
  };
  h.tapObject = [&engine](qe::GameObject* go) {
    if (!qe::TapThroughInput(go)) return false;
    engine.Step(2);
    return true;
  };
  h.pressKey = [&engine](const std::string& name) {
    const qe::Key k = qe::KeyFromName(name);
    if (k == qe::Key::None || !qe::Input::PressKey(k)) return false;
    engine.Step(2);
    return true;
  };
  h.screenshot = [&engine](const std::string& path) { return qe::WriteScreenshot(engine, path); };
  return h;
}

void WaitForNextFrame(qe::Engine& engine) {
  if (g_window) return;
  std::this_thread::sleep_for(std::chrono::nanoseconds(engine.options().frameNanos));
}

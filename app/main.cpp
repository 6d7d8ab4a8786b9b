// quillory: the game. `quillory` opens the window; `quillory --headless` runs the same game
// with no window and no sound device (see README for every option).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <thread>

#include "app/Gallery.h"
#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Sprite.h"
#include "engine/scene/ScenePictures.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Routine.h"
#include "engine/time/WallClock.h"
#include "game/core/GameManager.h"

namespace {

struct Args {
  bool headless = false;
  // Negative means no limit: the loops then run until the engine is asked to quit.
  long frames = -1;
  // An empty string stands for an option that was not given; main fills in the default folders
  // itself.
  std::string saveDir, assets, scene = "Preloader", screenshot, script, lang, window, gallery;
  bool tablet = false, fullscreen = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: quillory [--headless] [--frames N] [--save-dir DIR] [--assets DIR] [--scene NAME]\n"
               "                [--screenshot FILE] [--script FILE] [--tablet] [--window WxH] [--fullscreen]\n"
               "                [--lang CODE] [--gallery DIR]\n");
}

// Stops at the first bad option and leaves the fields set so far as they are; main then prints the
// usage and exits with 2.
bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    // Takes the next argument as it stands and moves i past it. With nothing left it returns
    // false, the && in the chain fails, and the option drops through to the last else: a trailing
    // "--scene" is reported as incomplete.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (k == "--headless") a.headless = true;
    else if (k == "--tablet") a.tablet = true;
    else if (k == "--fullscreen") a.fullscreen = true;
    else if (k == "--frames" && value(v)) a.frames = std::strtol(v.c_str(), nullptr, 10);
    else if (k == "--save-dir" && value(a.saveDir)) {}
    else if (k == "--assets" && value(a.assets)) {}
    else if (k == "--scene" && value(a.scene)) {}
    else if (k == "--screenshot" && value(a.screenshot)) {}
    else if (k == "--script" && value(a.script)) {}
    else if (k == "--lang" && value(a.lang)) {}
    else if (k == "--window" && value(a.window)) {}
    else if (k == "--gallery" && value(a.gallery)) {}
    else {
      std::fprintf(stderr, "quillory: unknown or incomplete option %s\n", k.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, args)) {
    Usage();
    return 2;
  }
  // The window's libraries load beside the save file's opening: once SDL starts, a library
  // loading on another thread would hold up every symbol SDL looks up.
  if (!args.headless && args.gallery.empty()) {
    qe::SettleWindowEnvironment();
    qe::PreloadWindowLibraries();
  }
  RegisterGameTypes();
  if (!args.gallery.empty()) {
    GalleryOptions go;
    go.dir = args.gallery;
    go.assetsDir = args.assets;
    const GalleryResult r = RunGallery(go);
    for (const GalleryShot& s : r.shots) std::printf("%s\n", s.file.c_str());
    for (const std::string& f : r.loadFaults) std::fprintf(stderr, "quillory: gallery: %s\n", f.c_str());
    return r.ok() ? 0 : 1;
  }
  qe::EngineOptions eo;
  eo.assetsDir = args.assets.empty() ? DefaultAssetsDir() : args.assets;
  eo.saveDir = args.saveDir.empty() ? DefaultSaveDir() : args.saveDir;
  // Headless runs use fixed frames; only scripts also stop the wall clock's own pace, so that a
  // script gives the same run on every machine and day.
  eo.deterministic = !args.script.empty() || args.headless;
  std::unique_ptr<qe::WallClock> wall;
  if (args.script.empty()) wall = std::make_unique<qe::SystemWallClock>();
  qe::Engine engine(eo, nullptr, std::move(wall));

  // The window takes a while to open: the first scene's pictures are read and parsed meanwhile.
  if (!args.headless)
    qe::Sprites::WarmUpAsync([assets = eo.assetsDir, scene = args.scene] { return qe::ScenePictureNames(assets, scene); });

  ModuleOptions mo;
  mo.headless = args.headless;
  mo.tablet = args.tablet;
  mo.fullscreen = args.fullscreen;
  mo.window = args.window;
  mo.lang = args.lang;
  mo.saveDir = eo.saveDir;
  mo.offscreen = args.headless && (!args.screenshot.empty() || !args.script.empty());
  if (!InstallModules(engine, mo)) return 1;

  GameManager::tabletFromCommandLine = args.tablet;
  if (!engine.LoadScene(args.scene, qe::LoadSceneMode::Single))
    qe::Log::Error("quillory: the scene \"" + args.scene + "\" did not load; running on without it");

  int code = 0;
  if (!args.script.empty()) {
    qe::ScriptResult result;
    std::string error;
    if (!qe::RunScript(engine, args.script, ScriptHooksFor(engine), result, &error)) {
      qe::Log::Error(error);
      code = 1;  // a faulty script fails the run, naming its step
    } else if (!result.ok) {
      code = 1;
    }
  } else if (eo.deterministic) {
    for (long f = 0; (args.frames < 0 || f < args.frames) && !engine.quitRequested(); ++f) engine.Step(1);
  } else {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (long f = 0; (args.frames < 0 || f < args.frames) && !engine.quitRequested(); ++f) {
      const auto now = clock::now();
      const int64_t dt = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
      last = now;
      engine.Frame(f == 0 ? eo.frameNanos : dt);
      WaitForNextFrame(engine);
    }
  }
  if (!args.screenshot.empty()) {
    const auto hooks = ScriptHooksFor(engine);
    if (!hooks.screenshot || !hooks.screenshot(args.screenshot)) {
      qe::Log::Error("quillory: could not write the screenshot " + args.screenshot);
      code = code ? code : 1;
    }
  }
  engine.store().Save();
  return code;
}

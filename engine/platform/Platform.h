#pragma once
// The platform under the game.
//
// Display: a real window (SDL renderer, vsync, resizable), an offscreen surface (headless
// drawing for screenshots), or nothing at all (headless without drawing). Each keeps
// qe::Screen true: drawable size, density, native display size, full screen. A drawing
// resolution asked for through Screen::SetResolution is applied at the start of the next
// frame.
//
//   InstallWindow(engine, {.width = 1280, .height = 720});   // or InstallOffscreen(engine, 1280, 720)
//   ... engine.Frame(dt) ...                                 // pumps events, draws, presents, paces
//   WriteScreenshot(engine, "shot.png");
//
// Services: open an address, quit, the device language, the data folder, PNG writing, the
// target frame rate. A scripted platform stands in for the device in tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Screen.h"

namespace qe {

class Engine;
class Camera;

// ---- Display ----------------------------------------------------------------------------

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool resizable = true;
  bool software = false;  // the software renderer even where a GPU renderer exists
  // Keep the window as opened (--window): the game's drawing-resolution requests
  // (Screen::SetResolution) are declined and Screen stays the window's drawable size.
  bool fixedWindow = false;
  // Open where and as big as the window was last time, and remember it at the end, in
  // "window.json" of the data folder (not for a fixed window).
  bool rememberPlacement = false;
  std::string title = "quillory";
};

// "1280x720" -> 1280, 720; false (outputs untouched) when malformed.
bool ParseWindowSize(std::string_view text, int& width, int& height);

// A window with a renderer, the SDL event pump (input, quit, resize, minimise and background
// notices) and drawing of every frame; also the UI system and the SDL platform services.
// False (logged) when SDL cannot open a window; the engine then runs without drawing.
bool InstallWindow(Engine& engine, const WindowOptions& options);
// The environment a window's libraries read (InstallWindow sets it too): call it before starting
// threads that may read the environment, since setting it races with them.
void SettleWindowEnvironment();
// Starts loading, on a worker, the libraries a window opens later (GL and its driver, the SVG
// library): call it as early as possible, after SettleWindowEnvironment (InstallWindow does too).
void PreloadWindowLibraries();
// Headless drawing into a software surface of that size, every frame; UI system too.
bool InstallOffscreen(Engine& engine, int width, int height);
// The UI system alone (layout, hit test, button presses): headless without drawing.
void InstallUi(Engine& engine);
// Draws the current state and writes it as PNG (window or offscreen). False when the engine
// has no display or the file cannot be written.
bool WriteScreenshot(Engine& engine, const std::string& pngPath);
// One camera's picture at its screen size, as PNG (a camera capture tool).
bool WriteCameraCapture(Engine& engine, const Camera& camera, const std::string& pngPath);
// The pixels of the last drawn frame as 0xAARRGGBB, row by row (tests); empty without display.
std::vector<uint32_t> ReadFramePixels(Engine& engine, int* width, int* height);
// Where a window point lands in drawable pixels (high-DPI screens have more pixels than points).
float WindowPixelRatio();

// ---- Services ---------------------------------------------------------------------------

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  virtual PlatformKind Kind() const = 0;
  // Browser, store or mail application by address; false when nothing took it.
  virtual bool OpenURL(const std::string& url) = 0;
  // The device's preferred locale, "ru", "pt_BR", "zh_TW" ("en" when unknown).
  virtual std::string DeviceLocale() const = 0;
  // The application's data folder, ending without a slash; created on demand.
  virtual std::string DataFolder() const = 0;
  virtual void OnQuit() {}
};

// The device in tests: any size, density, kind, language; addresses are recorded, not opened.
class ScriptedPlatform : public PlatformServices {
 public:
  PlatformKind kind = PlatformKind::Desktop;
  int width = 1280, height = 720;
  float dpi = 96;
  int nativeWidth = 1280, nativeHeight = 720;
  std::string locale = "en_US";
  std::string dataFolder;  // empty: none (screenshot captures then fail)
  std::vector<std::string> openedUrls;
  int quits = 0;

  // Puts size, density, native size and kind into qe::Screen.
  void Apply() const;

  PlatformKind Kind() const override { return kind; }
  bool OpenURL(const std::string& url) override {
    openedUrls.push_back(url);
    return true;
  }
  std::string DeviceLocale() const override { return locale; }
  std::string DataFolder() const override { return dataFolder; }
  void OnQuit() override { ++quits; }
};

// The desktop through SDL: SDL_OpenURL, SDL_GetPreferredLocales, SDL_GetPrefPath.
class SdlPlatform : public PlatformServices {
 public:
  explicit SdlPlatform(std::string dataFolder = {}) : dataFolder_(std::move(dataFolder)) {}
  PlatformKind Kind() const override;
  bool OpenURL(const std::string& url) override;
  std::string DeviceLocale() const override;
  std::string DataFolder() const override;

 private:
  std::string dataFolder_;
};

namespace Platform {
// The services in use; unbound, a ScriptedPlatform (nothing leaves the process).
PlatformServices& Get();
void Bind(PlatformServices* services);  // nullptr restores the default

bool OpenURL(const std::string& url);
// Ends the game loop of the running engine after this frame.
void Quit();
// The device language as a lower-case ISO 639 code ("ru", "zh", "pt"), or the stand-in set
// by SetLanguageOverride (--lang); "en" when unknown.
std::string Language();
// The region of the device locale, upper case ("CN", "TW", "BR"); "" when none.
std::string Region();
void SetLanguageOverride(std::string code);  // "RU", "zh_CN", "pt-BR"; "" restores the device's
// The data folder: an override (--save-dir) when set, else the services'.
std::string DataFolder();
void SetDataFolderOverride(std::string folder);
PlatformKind Kind();
// Writes 0xAARRGGBB pixels as a PNG, creating folders on the way; replaces an existing file.
bool WritePng(const std::string& path, const uint32_t* argb, int width, int height);
// The frame rate a window paces to (60 unless changed), vsync or not; 0 or less: no pacing
// beyond vsync.
int TargetFrameRate();
void SetTargetFrameRate(int fps);
}  // namespace Platform

}  // namespace qe

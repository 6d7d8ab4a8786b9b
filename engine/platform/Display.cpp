// The window and the offscreen surface: both draw through an SDL renderer with the same
// SceneRenderer, so a headless screenshot shows what the window would.
#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/LazyLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/GpuDriver.h"
#include "engine/platform/InputBridge.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WindowPlacement.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UiSystem.h"

namespace qe {

namespace {

// Drawable pixels per window point. Follow sets it from the two widths, so a 1280-point window
// with 2560 drawable pixels gives 2. It stays 1 when drawing offscreen.
float g_pixelRatio = 1;

// Both displays are registered with the engine under this base type, which is how DisplayOf finds
// whichever one is installed. A subclass fills renderer_ and scene_ and supplies ReadBack; the
// base turns that into captures.
class DisplaySystem : public System {
 public:
  ~DisplaySystem() override = default;
  SceneRenderer* scene() { return scene_.get(); }
  // Draws the current state (no present) and reads it back.
  bool Capture(std::vector<uint32_t>& px, int& w, int& h, const Camera* only) {
    // scene_ is null when the offscreen surface or its renderer could not be made.
    if (!scene_) return false;
    if (only) scene_->DrawCamera(*only);
    else scene_->DrawFrame();
    return ReadBack(px, w, h);
  }
  // Before the first OnDraw there is no finished frame to read, so one is drawn on the spot.
  bool LastFrame(std::vector<uint32_t>& px, int& w, int& h) {
    if (!drewOnce_) return Capture(px, w, h, nullptr);
    return ReadBackLast(px, w, h);
  }

 protected:
  virtual bool ReadBack(std::vector<uint32_t>& px, int& w, int& h) = 0;
  // SDL does not keep the back buffer's contents after a present, so by default the last frame is
  // had by drawing the current state again. The offscreen display overrides this because its
  // surface keeps its pixels.
  virtual bool ReadBackLast(std::vector<uint32_t>& px, int& w, int& h) { return Capture(px, w, h, nullptr); }
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> scene_;
  bool drewOnce_ = false;
};

// ---- Window ---------------------------------------------------------------------------------

class WindowDisplay final : public DisplaySystem {
 public:
  // Takes over the window and renderer; the destructor destroys both. The order in the body
  // matters: ReadDisplay asks platform_ for its kind, and Follow hands the dpi_ that ReadDisplay
  // found to Screen. NoteWindowed then replaces the initial placement with the real one, unless
  // the window opened full screen, where the initial one is kept as the size to go back to.
  WindowDisplay(Engine& engine, SDL_Window* window, SDL_Renderer* renderer, bool fixed, std::string placementFile,
                WindowPlacement initial)
      : engine_(engine), window_(window), fixed_(fixed), placementFile_(std::move(placementFile)), windowed_(initial) {
    renderer_ = renderer;
    scene_ = std::make_unique<SceneRenderer>(renderer);
    SetActiveSceneRenderer(scene_.get());
    platform_ = std::make_unique<SdlPlatform>();
    Platform::Bind(platform_.get());
    ReadDisplay();
    Follow();
    NoteWindowed();
  }
  ~WindowDisplay() override {
    // The placement is read from the live window, so this comes before the window is destroyed.
    SavePlacement();
    // Unbinds only if this platform is still the bound one, so services bound later by someone
    // else stay in place. It must happen before platform_ is freed, or Platform::Get would return
    // a dangling reference.
    if (Platform::Get().Kind() == platform_->Kind() && &Platform::Get() == platform_.get()) Platform::Bind(nullptr);
    // The scene draws through the renderer and the renderer belongs to the window, so they go in
    // that order.
    scene_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
  }

  // Events come first: a resize handled by Follow updates Screen and applied_ together, so
  // ApplyRequest does not mistake it for a request by the game.
  void OnInput() override {
    Pump();
    ApplyRequest();
  }

  void OnShutdown() override { SavePlacement(); }

  void OnDraw() override {
    scene_->DrawFrame();
    SDL_RenderPresent(renderer_);
    drewOnce_ = true;
    // Tells a waiting process, once and after the first present, that a picture is up. The flush
    // makes the line arrive at once even when stderr is redirected.
    if (!announced_) {
      announced_ = true;
      if (std::getenv("QUILLORY_FIRST_FRAME_MARK")) {
        std::fprintf(stderr, "first frame drawn\n");
        std::fflush(stderr);
      }
    }
    Pace();
    // Events that came during the frame and its wait reach the next frame's input phase,
    // whichever order the input system and this display were installed in.
    Pump();
  }

 protected:
  bool ReadBack(std::vector<uint32_t>& px, int& w, int& h) override {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // One 32-bit value per pixel with no padding between rows, which is why the read below passes
    // a pitch of w * 4.
    px.assign(size_t(w) * size_t(h), 0);
    // The whole output, bars included, at drawable pixels.
    SDL_Rect all{0, 0, w, h};
    int lw = 0, lh = 0;
    // With a logical size set, SDL reads relative to a scaled and centred viewport. It is switched
    // off for the read and put back afterwards, on failure too, so the next frame still draws at
    // the chosen resolution.
    SDL_RenderGetLogicalSize(renderer_, &lw, &lh);
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    const int rc = SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    SDL_RenderSetLogicalSize(renderer_, lw, lh);
    if (rc != 0) Log::Error(std::string("screenshot: ") + SDL_GetError());
    return rc == 0;
  }

 private:
  // The pause the events of one pump leave is applied once: opening the window hides and shows
  // it again (the renderer makes a new one), which is no trip to the background.
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    if (pause_) engine_.SetPaused(*pause_);
    pause_.reset();
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        engine_.Quit();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        pause_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        pause_ = false;
        break;
      case SDL_KEYDOWN:
        // The desktop's full-screen key, whatever screen is up.
        if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullScreen();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A full-screen drawing resolution the game asked for stays; otherwise the
            // picture follows the window.
            if (!(requested_ && Screen::fullScreen())) Follow();
            NoteWindowed();
            break;
          case SDL_WINDOWEVENT_MOVED:
            NoteWindowed();
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            pause_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_MAXIMIZED:
            pause_ = false;
            break;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            ReadDisplay();
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
    ForwardToInput(engine_, e);
  }

  void ReadDisplay() {
    // SDL returns a negative index on failure; the first display is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    float ddpi = 0;
    // The query can fail or report zero on displays that do not give their physical size; 96 is
    // the density assumed then.
    dpi_ = SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0 ? ddpi : 96.0f;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) Screen::SetNative(mode.w, mode.h);
    Screen::SetPlatform(platform_->Kind());
  }

  // Makes the drawing size equal to the window's drawable size and tells Screen. It runs at the
  // start, after most resizes, and after each switch that should drop a requested full-screen
  // resolution.
  void Follow() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    // A width of 0 would divide by zero, so the ratio falls back to 1.
    g_pixelRatio = ww > 0 ? float(w) / float(ww) : 1.0f;
    // Drawing in drawable pixels through the logical size also maps mouse points to them.
    SDL_RenderSetLogicalSize(renderer_, w, h);
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    Screen::Set(w, h, dpi_);
    Screen::SetFullScreen(full);
    // applied_ must match what Screen was just given; any difference would look like a request
    // from the game in the next ApplyRequest.
    applied_ = {w, h, full};
    requested_ = false;
  }

  void ToggleFullScreen() {
    // Read before the switch, so from here on it tells which state is being left.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    // Going to full screen, this stores the size to come back to. Coming back, it returns at once
    // and the stored size survives.
    NoteWindowed();
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && windowed_.width > 0) {
      SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
      if (windowed_.hasPosition) SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    // Called here rather than left to the resize event: it clears requested_ and Screen's
    // full-screen flag, which would otherwise make that event's handler keep the old drawing
    // resolution.
    Follow();
    Log::Info(full ? "window: full screen off" : "window: full screen on");
  }

  // The windowed size and place, kept while the window is full screen for the way back and
  // for the next run.
  void NoteWindowed() {
    // These states have sizes of their own that are not the one to restore, so the last plain
    // windowed values are kept.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    windowed_.hasPosition = true;
  }

  void SavePlacement() {
    // An empty file name means the placement is not to be remembered. OnShutdown and the
    // destructor both come here, and saved_ lets only the first call through.
    if (placementFile_.empty() || saved_ || windowed_.width <= 0) return;
    // Set before the write, so a failed write is warned about once and not tried again.
    saved_ = true;
    WindowPlacement p = windowed_;
    // The size is the windowed one while the flag is the present state. Quitting in full screen
    // after a 1280x720 window stores 1280x720 with fullscreen true, so the next run opens full
    // screen and can still return to 1280x720.
    p.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!WriteWindowPlacement(placementFile_, p)) Log::Warn("window: could not write " + placementFile_);
  }

  // The game asks for a resolution by changing Screen, and a request is seen as a difference from
  // applied_. Each path below ends with the two equal again, so a request is handled once.
  void ApplyRequest() {
    const Applied want{Screen::width(), Screen::height(), Screen::fullScreen()};
    if (want.w == applied_.w && want.h == applied_.h && want.full == applied_.full) return;
    // A size of zero or less cannot be drawn, and a fixed window takes no requests. Screen is put
    // back to what is really in use; without that the same request would return every frame.
    if (want.w <= 0 || want.h <= 0 || fixed_) {
      if (fixed_) Log::Info("drawing resolution request declined: the window keeps its size");
      Screen::Set(applied_.w, applied_.h, dpi_);
      Screen::SetFullScreen(applied_.full);
      return;
    }
    if (want.full != applied_.full) SDL_SetWindowFullscreen(window_, want.full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (want.full) {
      // The full-screen window keeps the desktop's size and SDL scales the picture up to it:
      // 1280x720 on a 2560x1440 desktop is drawn at a scale of 2. requested_ keeps later resize
      // events from replacing this resolution.
      SDL_RenderSetLogicalSize(renderer_, want.w, want.h);
      requested_ = true;
      applied_ = want;
    } else {
      // The request is in drawable pixels but SDL sizes windows in points: 1920 pixels at a ratio
      // of 1.5 become 1280 points. The window manager may grant another size, so Follow reads back
      // the real one.
      SDL_SetWindowSize(window_, int(float(want.w) / g_pixelRatio), int(float(want.h) / g_pixelRatio));
      Follow();
    }
    Log::Info("drawing resolution " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) +
              (Screen::fullScreen() ? " full screen" : ""));
  }

  // Holds frames to the target rate with a deadline that moves on by one period each frame, so
  // small oversleeps do not add up. At 60 frames a second the period is 16,666,666 ns.
  void Pace() {
    using clock = std::chrono::steady_clock;
    const int fps = Platform::TargetFrameRate();
    if (fps <= 0) return;  // unpaced: as fast as vsync lets it (benchmarks)
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / fps);
    const auto now = clock::now();
    // next_ is still the previous deadline here. If it was 100 ms and the frame ends at 110, the
    // new one is 116.7 and about 6.7 ms are slept. If the frame ends at 130, more than a period
    // late, counting restarts from 130, so a long stall is not followed by a burst of unpaced
    // frames.
    if (next_.time_since_epoch().count() == 0 || next_ + period < now) next_ = now;
    next_ += period;
    // vsync usually blocked already; sleep only for what is left of the period.
    if (next_ > now + std::chrono::microseconds(500)) std::this_thread::sleep_until(next_);
  }

  struct Applied {
    int w = 0, h = 0;
    bool full = false;
  };
  Engine& engine_;
  SDL_Window* window_;
  bool fixed_ = false;
  std::string placementFile_;
  WindowPlacement windowed_;
  bool saved_ = false;
  std::unique_ptr<SdlPlatform> platform_;
  float dpi_ = 96;
  Applied applied_;
  bool requested_ = false;
  bool announced_ = false;
  std::optional<bool> pause_;
  // The deadline of the last paced frame; zero until the first one.
  std::chrono::steady_clock::time_point next_{};
};

// ---- Offscreen ------------------------------------------------------------------------------

class OffscreenDisplay final : public DisplaySystem {
 public:
  OffscreenDisplay(int w, int h) { Make(w, h); }
  ~OffscreenDisplay() override { Free(); }
  bool ok() const { return renderer_ != nullptr; }

  // Rebuilds only when the size differs, so the last frame's pixels stay readable otherwise.
  void OnInput() override {
    // Headless, a drawing resolution is taken as it is.
    if (surface_ && (Screen::width() != surface_->w || Screen::height() != surface_->h) && Screen::width() > 0 &&
        Screen::height() > 0)
      Make(Screen::width(), Screen::height());
  }
  void OnDraw() override {
    if (!scene_) return;
    scene_->DrawFrame();
    drewOnce_ = true;
  }

 protected:
  // The renderer draws into the surface itself, so reading after a capture and reading the last
  // frame are the same copy.
  bool ReadBack(std::vector<uint32_t>& px, int& w, int& h) override { return ReadBackLast(px, w, h); }
  bool ReadBackLast(std::vector<uint32_t>& px, int& w, int& h) override {
    if (!surface_) return false;
    w = surface_->w;
    h = surface_->h;
    px.resize(size_t(w) * size_t(h));
    SDL_LockSurface(surface_);
    for (int y = 0; y < h; ++y) {
      // pitch is in bytes and may be larger than w * 4, so each row start is computed from it. The
      // output is packed: at a width of 100, row 2 starts at index 200.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
      std::copy(row, row + w, px.begin() + std::ptrdiff_t(y) * w);
    }
    SDL_UnlockSurface(surface_);
    return true;
  }

 private:
  // The renderer draws into the surface, so the surface is freed last. Both pointers are cleared
  // because Make calls this before building anew and tests them for failure.
  void Free() {
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
  }
  void Make(int w, int h) {
    Free();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // Catches both failures, since renderer_ is still null when there was no surface. scene_ stays
    // null too, so OnDraw and Capture do nothing.
    if (!renderer_) {
      Log::Error(std::string("offscreen: ") + SDL_GetError());
      return;
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_);
    SetActiveSceneRenderer(scene_.get());
    // Giving Screen the surface's own size keeps the next OnInput from rebuilding. A density
    // already set is kept.
    Screen::Set(w, h, Screen::dpi() > 0 ? Screen::dpi() : 96);
    // The new surface holds no frame yet, so LastFrame has to draw one first.
    drewOnce_ = false;
  }
  SDL_Surface* surface_ = nullptr;
};

DisplaySystem* DisplayOf(Engine& engine) { return engine.GetSystem<DisplaySystem>(); }

// SDL's GLES2 renderer builds a drawing program when a frame first needs it; its desktop GL
// renderer builds all of them with the renderer, which on a software GL holds up the first
// frame by several milliseconds. A renderer named in SDL_RENDER_DRIVER is taken as asked.
int PreferredRenderDriver() {
  if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked) return -1;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "opengles2") return i;
  }
  return -1;
}

}  // namespace

bool ParseWindowSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  // Both sides need at least one character: "x720" and "1280x" are refused.
  if (x == std::string_view::npos || x == 0 || x + 1 >= text.size()) return false;
  int w = 0, h = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == x) continue;
    // This also refuses signs, spaces and a second separator, as in "1x2x3".
    if (text[i] < '0' || text[i] > '9') return false;
    int& v = i < x ? w : h;
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so v is at most 100000 before the next multiplication and cannot
    // overflow an int.
    if (v > 100000) return false;
  }
  // The outputs are written only once both numbers have passed.
  if (w < 16 || h < 16) return false;
  width = w;
  height = h;
  return true;
}

void InstallUi(Engine& engine) {
  if (!engine.GetSystem<UiSystem>()) engine.AddSystem(std::make_unique<UiSystem>(engine));
}

void SettleWindowEnvironment() {
  // No session bus (Xvfb, a bare X server): SDL would try to autolaunch one for its screen
  // saver and input method hooks; there is none to reach, so do not ask.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || access((std::string(runtime) + "/bus").c_str(), F_OK) != 0)
      setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  }
}

void PreloadWindowLibraries() { LazyLibrary::PreloadAsync(&WarmGpuDriver); }

bool InstallWindow(Engine& engine, const WindowOptions& o) {
  if (DisplayOf(engine)) {
    Log::Error("window: the engine has a display already");
    return false;
  }
  InstallUi(engine);
  // Software GL presents through a frame-sized buffer allocated and freed every frame. Left to
  // glibc's sliding mmap threshold it is often mapped and unmapped each time: thousands of
  // page faults a frame, about three times the frame's cost under Xvfb. Keep such buffers on
  // the heap.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  SettleWindowEnvironment();
  // A no-op when the program started loading them already: SDL's start waits while another
  // thread loads.
  PreloadWindowLibraries();
  // After the environment is settled: fontconfig reads it on the worker.
  Fonts::WarmUpAsync();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("window: ") + SDL_GetError());
    return false;
  }
  std::string placementFile;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = o.width, height = o.height;
  bool fullscreen = o.fullscreen;
  if (o.rememberPlacement && !o.fixedWindow) {
    std::string folder = Platform::DataFolder();
    if (folder.empty()) folder = SdlPlatform().DataFolder();
    if (!folder.empty()) placementFile = folder + "/window.json";
    WindowPlacement p;
    if (!placementFile.empty() && ReadWindowPlacement(placementFile, p)) {
      width = p.width;
      height = p.height;
      fullscreen = fullscreen || p.fullscreen;
      // Only a place where the title bar is on some display; a display since unplugged
      // would open the window out of reach.
      for (int d = 0; p.hasPosition && d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(d, &b) != 0) continue;
        if (p.x + 64 <= b.x + b.w && p.x + width - 64 >= b.x && p.y >= b.y && p.y + 32 <= b.y + b.h) {
          x = p.x;
          y = p.y;
          break;
        }
      }
    }
  }
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(o.title.c_str(), x, y, width, height, flags);
  if (!window) {
    Log::Error(std::string("window: ") + SDL_GetError());
    return false;
  }
  SDL_Renderer* renderer = nullptr;
  const Uint32 vsync = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (!o.software) {
    // Where the GLES2 renderer cannot start (a driver without GL ES), the default one.
    if (const int preferred = PreferredRenderDriver(); preferred >= 0)
      renderer = SDL_CreateRenderer(window, preferred, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    Log::Error(std::string("window: no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) Log::Info(std::string("window: renderer ") + info.name);
  engine.AddSystem<DisplaySystem>(std::make_unique<WindowDisplay>(engine, window, renderer, o.fixedWindow, placementFile,
                                                                  WindowPlacement{x, y, width, height, false,
                                                                                  x != int(SDL_WINDOWPOS_CENTERED)}));
  // No sprite disk cache: rasterising a sprite (under a millisecond) beats decoding its PNG
  // (about 10 ms for a big one), and writing the PNGs made a cold start 30 ms slower.
  return true;
}

bool InstallOffscreen(Engine& engine, int width, int height) {
  if (DisplayOf(engine)) {
    Log::Error("offscreen: the engine has a display already");
    return false;
  }
  InstallUi(engine);
  auto display = std::make_unique<OffscreenDisplay>(width, height);
  // The failed display is freed on return and the engine gets none; the UI system stays installed.
  if (!display->ok()) return false;
  engine.AddSystem<DisplaySystem>(std::move(display));
  return true;
}

std::vector<uint32_t> ReadFramePixels(Engine& engine, int* width, int* height) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  // An empty vector is the sign of failure. Without a display both sizes are 0 as well.
  if (DisplaySystem* d = DisplayOf(engine); !d || !d->LastFrame(px, w, h)) px.clear();
  if (width) *width = w;
  if (height) *height = h;
  return px;
}

bool WriteScreenshot(Engine& engine, const std::string& path) {
  DisplaySystem* d = DisplayOf(engine);
  if (!d) {
    Log::Error("screenshot " + path + ": no window or offscreen surface");
    return false;
  }
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!d->Capture(px, w, h, nullptr)) return false;
  return Platform::WritePng(path, px.data(), w, h);
}

bool WriteCameraCapture(Engine& engine, const Camera& camera, const std::string& path) {
  DisplaySystem* d = DisplayOf(engine);
  if (!d) return false;
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!d->Capture(px, w, h, &camera)) return false;
  return Platform::WritePng(path, px.data(), w, h);
}

float WindowPixelRatio() { return g_pixelRatio; }

}  // namespace qe

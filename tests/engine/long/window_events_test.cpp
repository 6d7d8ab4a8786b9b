// The window's event handling in this process, under a private Xvfb display: quit, minimise
// and background notices, clicks through the input system, drawing-resolution requests.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/platform/GpuDriver.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "support/WindowTest.h"

namespace qe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using windowtest::InPath;

class PauseNotes : public Component {
 public:
  std::vector<bool> seen;
  void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(windowtest::SharedDisplay().empty()) << "Xvfb did not start";
    Screen::Reset();
    if (driver_) SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver_);
    HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    o.installers.push_back([this](Engine& e) {
      InstallInput(e);
      WindowOptions w;
      w.width = 800;
      w.height = 600;
      w.vsync = false;
      w.fixedWindow = fixed_;
      windowOk_ = InstallWindow(e, w);
    });
    h_ = std::make_unique<Harness>(o);
    ASSERT_TRUE(windowOk_);
    Register<PauseNotes>("PauseNotes");
    notes_ = CreateGameObject("Notes")->AddComponent<PauseNotes>();
    Platform::SetTargetFrameRate(0);
    h_->Step(2);
  }
  void TearDown() override {
    h_.reset();
    Platform::SetTargetFrameRate(60);
    Screen::Reset();
    if (driver_) SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
  void Push(Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
  }
  void PushType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  }
  // Steps until `done` (a window answers through the X server, not at once).
  bool StepUntil(const std::function<bool()>& done) { return h_->StepUntil(done, 300); }

  bool fixed_ = false;
  const char* driver_ = nullptr;  // as SDL_RENDER_DRIVER would name it
  PauseNotes* notes_ = nullptr;  // made before the first frame
  bool windowOk_ = false;
  std::unique_ptr<Harness> h_;
};

std::string RendererName() {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(ActiveSceneRenderer()->sdl(), &info) == 0 ? info.name : "";
}

bool Listed(std::string_view driver) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && driver == info.name) return true;
  }
  return false;
}

TEST_F(WindowEvents, DrawsThroughTheGlesRendererWhereThereIsOne) {
  if (std::getenv("SDL_RENDER_DRIVER")) GTEST_SKIP() << "SDL_RENDER_DRIVER names the renderer";
  if (!Listed("opengles2")) GTEST_SKIP() << "this SDL has no GLES2 renderer";
  EXPECT_EQ(RendererName(), "opengles2");
}

// The driver opened ahead of the renderer must be the very file GL went on to open, or the
// early load was for nothing.
TEST_F(WindowEvents, TheGpuDriverOpenedAheadIsTheOneGlOpened) {
  void* mesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!mesa) GTEST_SKIP() << "the renderer does not draw through Mesa's GL";
  const std::string ahead = MesaDriverFile(mesa);
  dlclose(mesa);
  ASSERT_FALSE(ahead.empty()) << "Mesa's GL is loaded but no driver was found beside it";
  struct stat want;
  ASSERT_EQ(stat(ahead.c_str(), &want), 0);
  std::ifstream maps("/proc/self/maps");
  bool mapped = false;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    struct stat got;
    if (slash != std::string::npos && line.find("_dri.so") != std::string::npos &&
        stat(line.c_str() + slash, &got) == 0)
      mapped = mapped || (got.st_dev == want.st_dev && got.st_ino == want.st_ino);
  }
  EXPECT_TRUE(mapped) << ahead << " is not the driver GL opened";
}

TEST_F(WindowEvents, ScreenIsTheDrawableAndNoticesPauseAndQuit) {
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 600);
  // The native size is that of the virtual display, 1600 x 900, while width and height follow the
  // 800 x 600 window.
  EXPECT_EQ(Screen::nativeWidth(), 1600);
  EXPECT_EQ(Screen::nativeHeight(), 900);
  EXPECT_GT(Screen::dpi(), 0);
  EXPECT_FALSE(Screen::fullScreen());

  Push(SDL_WINDOWEVENT_MINIMIZED);
  h_->Step(1);
  EXPECT_TRUE(h_->engine().paused());
  Push(SDL_WINDOWEVENT_RESTORED);
  h_->Step(1);
  EXPECT_FALSE(h_->engine().paused());
  PushType(SDL_APP_WILLENTERBACKGROUND);
  h_->Step(1);
  EXPECT_TRUE(h_->engine().paused());
  PushType(SDL_APP_DIDENTERFOREGROUND);
  h_->Step(1);
  EXPECT_FALSE(h_->engine().paused());
  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  h_->Step(1);
  EXPECT_FALSE(h_->engine().paused()) << "a desktop game keeps running behind another window";

  // Checked before the quit event, to show that none of the pause and focus notices above asked to
  // quit.
  EXPECT_FALSE(h_->engine().quitRequested());
  PushType(SDL_QUIT);
  h_->Step(1);
  EXPECT_TRUE(h_->engine().quitRequested());
}

TEST_F(WindowEvents, OpeningItOrAHideAndShowInOneFrameIsNoTripToTheBackground) {
  EXPECT_TRUE(notes_->seen.empty()) << "opening the window paused the game";
  Push(SDL_WINDOWEVENT_HIDDEN);
  Push(SDL_WINDOWEVENT_SHOWN);
  h_->Step(1);
  EXPECT_FALSE(h_->engine().paused());
  EXPECT_TRUE(notes_->seen.empty());
  Push(SDL_WINDOWEVENT_MINIMIZED);
  h_->Step(1);
  EXPECT_EQ(notes_->seen, std::vector<bool>{true});
}

TEST_F(WindowEvents, MouseClicksReachButtonsThroughTheInputSystem) {
  GameObject* canvas = CreateGameObject("Canvas");
  canvas->AddComponent<Canvas>();
  // The reference size equals the window's, so one canvas unit is one pixel: (400, 300) is the
  // middle of the window, and (20, 20) lies far outside a 200 x 100 button there.
  canvas->AddComponent<CanvasScaler>()->referenceResolution = {800, 600};
  GameObject* go = CreateGameObject("Button", canvas);
  go->AddComponent<RectTransform>()->sizeDelta = {200, 100};
  go->AddComponent<Image>();
  int clicks = 0;
  go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  h_->Step(1);
  SDL_Window* window = nullptr;
  // SDL numbers windows upwards from 1 and returns null for an unknown id, so the search finds the
  // window even if earlier ones used up the low ids.
  for (Uint32 id = 1; id < 1000 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  auto mouse = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  };
  // Press and release go in separate steps so that pressTakenByUi can be read in between; the
  // click itself is counted only after the release.
  mouse(SDL_MOUSEBUTTONDOWN, 400, 300);
  h_->Step(2);
  EXPECT_TRUE(Input::pressTakenByUi());
  mouse(SDL_MOUSEBUTTONUP, 400, 300);
  h_->Step(2);
  EXPECT_EQ(clicks, 1);
  mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
  h_->Step(2);
  EXPECT_FALSE(Input::pressTakenByUi());
  mouse(SDL_MOUSEBUTTONUP, 20, 20);
  h_->Step(2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowEvents, DrawingResolutionRequestsAreAppliedAndTheScreenshotFollows) {
  Screen::SetResolution(640, 360, false);
  // The size changes only once the X server has answered, so this steps for up to 300 frames
  // instead of checking after one.
  ASSERT_TRUE(StepUntil([] { return Screen::width() == 640 && Screen::height() == 360; }));
  int w = 0, h = 0;
  // Only the reported size matters here: it must follow the new 640 x 360, not the 800 x 600 the
  // window opened with.
  ReadFramePixels(h_->engine(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  // Full screen at a lower resolution: drawn at that size, scaled to the display.
  Screen::SetResolution(800, 450, true);
  h_->Step(5);
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 450);
  EXPECT_TRUE(Screen::fullScreen());
}

class FixedWindowEvents : public WindowEvents {
 protected:
  // The flag must be set first, because the base SetUp creates the window with it.
  void SetUp() override {
    fixed_ = true;
    WindowEvents::SetUp();
  }
};

TEST_F(FixedWindowEvents, AFixedWindowDeclinesResolutionRequests) {
  Screen::SetResolution(1600, 900, true);
  // A few frames give the request time to take effect if it were going to; both its size and its
  // full-screen part must be refused.
  h_->Step(3);
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 600);
  EXPECT_FALSE(Screen::fullScreen());
}

class NamedRendererWindowEvents : public WindowEvents {
 protected:
  void SetUp() override {
    if (!Listed("opengl")) GTEST_SKIP() << "this SDL has no desktop GL renderer";
    driver_ = "opengl";
    WindowEvents::SetUp();
  }
};

TEST_F(NamedRendererWindowEvents, TheRendererNamedInTheEnvironmentIsTaken) {
  EXPECT_EQ(RendererName(), "opengl");
  int w = 0, h = 0;
  EXPECT_FALSE(ReadFramePixels(h_->engine(), &w, &h).empty());
  EXPECT_EQ(w, 800);
}

}  // namespace
}  // namespace qe

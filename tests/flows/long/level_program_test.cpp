// A level scene opened by the program on its own (--scene), without the menu scene: headless
// with a script, and in a real window under Xvfb where a mouse click on the owl plays the
// chain to the elephant's waking.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <SDL_image.h>

#include "engine/render/Camera.h"
#include "game/level_support.h"
#include "support/WindowTest.h"


using namespace level_test;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

namespace {

using namespace std::chrono_literals;

fs::path TempDir(const char* what) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
  return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

// Sanitizer builds: SDL and fontconfig keep caches to the end of the process, which the leak
// check would count against the exit code.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

int RunGame(const std::string& args) {
  const std::string cmd = std::string(kNoLeakCheck) + " " + QUILLORY_BINARY_DIR + "/quillory " + args + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LevelProgram, ALevelSceneRunsOnItsOwnHeadless) {
  const fs::path dir = TempDir("quillory-level");
  ASSERT_FALSE(dir.empty());
  // The coin of the fixture level vanishes only at the win.
  std::ofstream(dir / "win.json") << R"([{"wait_frames": 10}, {"tap_object": "Owl"},
      {"wait_gone": "Coin", "timeout": 8}])";
  std::ofstream(dir / "idle.json") << R"([{"wait_frames": 10}, {"wait_gone": "Coin", "timeout": 4}])";
  const std::string common = " --headless --assets " + LevelAssets() + " --scene Level_1_1 --save-dir " + dir.string();
  EXPECT_EQ(RunGame(common + " --script " + (dir / "win.json").string()), 0);
  EXPECT_EQ(RunGame(common + " --script " + (dir / "idle.json").string()), 1);  // nobody tapped: no win
  fs::remove_all(dir);
}

// Pixels of the awake elephant's tear (only its awake picture has this colour).
int MouthPixels(const fs::path& png) {
  SDL_Surface* raw = IMG_Load(png.c_str());
  if (!raw) return -1;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  int n = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      if (std::abs(p[0] - 0x7f) < 14 && std::abs(p[1] - 0xd4) < 14 && std::abs(p[2] - 0xff) < 14) ++n;
    }
  SDL_FreeSurface(s);
  return n;
}

TEST(LevelWindow, AMouseClickOnTheOwlPlaysTheChainToTheElephantsWaking) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  const fs::path dir = TempDir("quillory-level-window");
  ASSERT_FALSE(dir.empty());

  // Where the owl is in a 1280x720 window, through the level's own camera.
  qe::Vec2 owl;
  {
    auto h = MakeHarness();
    ASSERT_TRUE(h->Load("Level_1_1"));
    qe::Camera* cam = qe::Camera::ForScene(h->Find("Owl")->sceneId());
    ASSERT_NE(cam, nullptr);
    owl = cam->WorldToScreenPoint(h->Find("Owl")->transform.position());
  }

  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = xvfb.display();
  const fs::path shot = dir / "after.png";
  const std::string binary = std::string(QUILLORY_BINARY_DIR) + "/quillory";
  qe::windowtest::Child game({binary, "--assets", LevelAssets(), "--scene", "Level_1_1", "--save-dir", (dir / "save").string(),
                          "--window", "1280x720", "--frames", "420", "--screenshot", shot.string()},
                         {"DISPLAY=" + disp, "SDL_AUDIODRIVER=dummy", kNoLeakCheck}, (dir / "game.log").string());
  ASSERT_TRUE(game.running());
  const std::string window = qe::windowtest::FindGameWindow(disp);
  ASSERT_FALSE(window.empty()) << "no game window";
  std::this_thread::sleep_for(800ms);
  qe::windowtest::ClickWindow(disp, window, owl.x, owl.y);
  for (int i = 0; i < 300 && game.running(); ++i) std::this_thread::sleep_for(100ms);
  game.Stop();
  ASSERT_TRUE(fs::exists(shot)) << Shell("cat " + (dir / "game.log").string());
  EXPECT_GT(MouthPixels(shot), 20) << "the elephant did not wake: " << shot;
  fs::remove_all(dir);
}

}  // namespace

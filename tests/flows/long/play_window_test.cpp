// The screens around play in a real window under Xvfb, clicked with xdotool: in a level,
// pause, resume, restart, win, Next to the next level; then Next after the last level of the
// last stage opens the final screen. The game runs a script that enters the levels and waits
// for what each click brings, writing a screenshot at each step; every picture differs from the
// one before. The run's game is set up with one stage (strip pages 0 to 0), so its level 24 is the last of the last.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "flows/play_support.h"
#include "support/WindowTest.h"

using namespace play_test;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

namespace {

using namespace std::chrono_literals;

// Gives the file's bytes unchanged. A file that cannot be opened gives an empty string, so two
// missing pictures would count as equal.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Window pixels, filled in by Measure::Run and clicked later in the real window. The owl is a
// world object, the other four are UI buttons.
struct Points {
  qe::Vec2 pause, resume, restart, owl, next;
};

// countOfStages is the stage strip's highest page index: 0 leaves one stage.
std::string OneStage(std::string menu) {
  // The pattern needs exactly one space after the colon: "countOfStages": 3 becomes
  // "countOfStages": 0, and text without a match comes back as it was.
  return std::regex_replace(menu, std::regex(R"re("countOfStages": [0-9]+)re"), "\"countOfStages\": 0");
}

// Where the buttons and the owl are in a 1280x720 window, found by playing the same road headless.
class Measure : public Game {
 public:
  // Empty, so that the fixture can be created by hand as a plain object. gtest does not run SetUp
  // on such an object, which is why Run fills in h, gm, mm, game and win itself.
  void TestBody() override {}
  Points Run(const std::string& assets) {
    Points p;
    h = MakeHarness("", assets);
    EXPECT_TRUE(h->Load("Preloader"));
    // The instance is tested first because the menu manager may not exist yet while the preloader
    // runs.
    EXPECT_TRUE(h->StepUntil([&] { return MenuManager::instance && MenuManager::instance->mainMenu->onScene; }, 300));
    gm = GameManager::instance.get();
    mm = MenuManager::instance.get();
    game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
    win = dynamic_cast<WinMenu*>(mm->winMenu.get());
    Enter(1, 1);
    qe::Ui::ScreenCenter(h->Find("Canvas/GameMenu/Bar/Pause"), p.pause);
    qe::Ui::ScreenCenter(h->Find("Canvas/GameMenu/Bar/Restart"), p.restart);
    qe::GameObject* owl = h->Find("Owl");
    // The owl has no UI rectangle, so its place goes through the camera of its own scene.
    p.owl = qe::Camera::ForScene(owl->sceneId())->WorldToScreenPoint(owl->transform.position());
    // The menu is opened directly and given one frame before Resume is measured.
    mm->GetScreen("PauseMenu")->Show();
    h->Step(1);
    qe::Ui::ScreenCenter(h->Find("Canvas/PauseMenu/Panel/Resume"), p.resume);
    mm->GetScreen("PauseMenu")->Hide();
    // The pause menu was closed by Hide and not by a tap on Resume, so the time scale and the
    // permission to tap are set by hand before the win is played.
    qe::Time::SetTimeScale(1);
    u->canTap = true;
    Win();
    UntilButtons();
    qe::Ui::ScreenCenter(h->Find("Canvas/WinMenu/Panel/Buttons/Next"), p.next);
    h.reset();
    return p;
  }
};

TEST(PlayWindow, PauseResumeRestartWinNextAndTheFinalScreenWithTheMouse) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  const std::string assets = MakeAssets("window", OneStage);
  std::string tmpl = (fs::temp_directory_path() / "quillory-play-window-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // Also runs when an ASSERT leaves the test early. It is declared before the display and the
  // game, so it is destroyed after them and the folders go last.
  struct Cleanup {
    std::vector<fs::path> d;
    ~Cleanup() {
      std::error_code ec;
      for (auto& p : d) fs::remove_all(p, ec);
    }
  } cleanup{{dir, assets}};

  Points at;
  {
    Measure m;
    at = m.Run(assets);
  }
  ASSERT_GT(at.next.x, 0);

  auto shot = [&](const char* name) { return (dir / name).string(); };
  // The script and the test take turns through the screenshot files: the script waits for the
  // effect of a click and writes a picture, and the test clicks again once that picture exists.
  // For a restart or a next level it waits for the owl to go before waiting for it to appear, or
  // the old level's owl would pass for the new one.
  std::ofstream(dir / "road.json") << R"([
    {"wait_active": "Canvas/MainMenu", "timeout": 30}, {"wait_seconds": 1},
    {"call": {"object": "Canvas/MainMenu", "method": "Hide"}},
    {"call": {"object": "GameManager", "method": "LoadLevel", "arg": 1}},
    {"wait_active": "Owl"}, {"wait_seconds": 1}, {"screenshot": ")" + shot("1_level.png") + R"("},
    {"wait_active": "Canvas/PauseMenu", "timeout": 60}, {"wait_seconds": 0.5}, {"screenshot": ")" + shot("2_pause.png") + R"("},
    {"wait_gone": "Canvas/PauseMenu", "timeout": 60}, {"wait_seconds": 0.5}, {"screenshot": ")" + shot("3_resumed.png") + R"("},
    {"wait_gone": "Owl", "timeout": 60}, {"wait_active": "Owl"}, {"wait_seconds": 1},
    {"screenshot": ")" + shot("4_restarted.png") + R"("},
    {"wait_active": "Canvas/WinMenu/Panel/Buttons", "timeout": 60}, {"wait_seconds": 0.3},
    {"screenshot": ")" + shot("5_win.png") + R"("},
    {"wait_gone": "Owl", "timeout": 60}, {"wait_active": "Owl"}, {"wait_seconds": 1}, {"screenshot": ")" + shot("6_next_level.png") + R"("},
    {"call": {"object": "GameManager", "method": "t_ExitLevel"}}, {"wait_frames": 5},
    {"call": {"object": "GameManager", "method": "LoadLevel", "arg": 24}},
    {"wait_active": "Owl"}, {"wait_seconds": 1}, {"screenshot": ")" + shot("7_last_level.png") + R"("},
    {"wait_active": "Canvas/WinMenu/Panel/Buttons", "timeout": 60}, {"wait_seconds": 0.3},
    {"screenshot": ")" + shot("8_last_win.png") + R"("},
    {"wait_active": "Canvas/FinalMenu", "timeout": 60}, {"wait_seconds": 1.2}, {"screenshot": ")" + shot("9_final.png") + R"("}
  ])";

  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = xvfb.display();
  const std::string binary = std::string(QUILLORY_BINARY_DIR) + "/quillory";
  qe::windowtest::Child run({binary, "--assets", assets, "--save-dir", (dir / "save").string(), "--window", "1280x720",
                             "--script", (dir / "road.json").string()},
                            {"DISPLAY=" + disp, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                            (dir / "game.log").string());
  ASSERT_TRUE(run.running());
  const std::string window = qe::windowtest::FindGameWindow(disp);
  ASSERT_FALSE(window.empty()) << "no game window";
  auto click = [&](qe::Vec2 p) { qe::windowtest::ClickWindow(disp, window, p.x, p.y); };
  // Polls 600 times at 100 ms, so about 60 s at the longest. The name can appear before the last
  // bytes are written, hence the extra pause.
  auto waitFor = [&](const char* name) {
    for (int i = 0; i < 600 && !fs::exists(dir / name); ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(300ms);  // the file is complete
    return fs::exists(dir / name);
  };
  const std::string log = (dir / "game.log").string();
  ASSERT_TRUE(waitFor("1_level.png")) << Shell("cat " + log);
  click(at.pause);
  ASSERT_TRUE(waitFor("2_pause.png")) << Shell("cat " + log);
  click(at.resume);
  ASSERT_TRUE(waitFor("3_resumed.png")) << Shell("cat " + log);
  click(at.restart);
  ASSERT_TRUE(waitFor("4_restarted.png")) << Shell("cat " + log);
  click(at.owl);
  ASSERT_TRUE(waitFor("5_win.png")) << Shell("cat " + log);
  click(at.next);
  ASSERT_TRUE(waitFor("6_next_level.png")) << Shell("cat " + log);
  // No click comes before this picture: the script leaves the level and loads level 24 by itself.
  ASSERT_TRUE(waitFor("7_last_level.png")) << Shell("cat " + log);
  // This point was measured in level 1, so the owl of level 24 has to stand at the same place on
  // screen.
  click(at.owl);
  ASSERT_TRUE(waitFor("8_last_win.png")) << Shell("cat " + log);
  click(at.next);
  ASSERT_TRUE(waitFor("9_final.png")) << Shell("cat " + log);
  // Up to 5 s for the game to end by itself after the script's last step, before it is stopped.
  for (int i = 0; i < 50 && run.running(); ++i) std::this_thread::sleep_for(100ms);
  run.Stop();

  const char* shots[] = {"1_level.png",    "2_pause.png",       "3_resumed.png", "4_restarted.png", "5_win.png",
                         "6_next_level.png", "7_last_level.png", "8_last_win.png", "9_final.png"};
  // Compares neighbours only, eight pairs for nine pictures, by file bytes and not by decoded
  // pixels.
  for (size_t i = 1; i < std::size(shots); ++i)
    EXPECT_NE(Read(dir / shots[i]), Read(dir / shots[i - 1])) << shots[i] << " is the same picture as " << shots[i - 1];
  // Copied before Cleanup removes the folder, and also when a comparison above failed, since
  // EXPECT does not end the test. 1_level.png is kept as window_1_level.png.
  if (const char* keep = std::getenv("PLAY_SHOTS"))
    for (const char* s : shots) fs::copy_file(dir / s, fs::path(keep) / (std::string("window_") + s), fs::copy_options::overwrite_existing);
}

}  // namespace

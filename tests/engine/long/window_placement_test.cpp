// The desktop window under a private Xvfb display: F11 toggles full screen and back to the
// windowed size; the window opens where and as big as it was last time (window.json in the data
// folder), and a damaged file only costs that.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WindowPlacement.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

namespace qe {
namespace {

// Opens the game window with its placement remembered in a temporary data folder, switches it with
// F11 key events, and compares Screen and window.json from one run to the next. A run lasts from
// Open until h_ is reset, which shuts the window down and writes the file. The data folder is
// redirected before the first Open and handed back only after the last shutdown, so both the read
// and the write stay in the temporary folder.
class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!windowtest::InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(windowtest::SharedDisplay().empty()) << "Xvfb did not start";
    ASSERT_FALSE(data_.path().empty());
    Platform::SetDataFolderOverride(data_.path());
  }
  void TearDown() override {
    // Must precede clearing the override, since this shutdown writes window.json into whichever
    // data folder is set.
    h_.reset();
    Platform::SetDataFolderOverride("");
    Platform::SetTargetFrameRate(60);
    Screen::Reset();
  }
  // Call it with h_ empty: make_unique builds the new harness before the assignment drops an old
  // one, so the old window would still be open while the new one starts.
  bool Open() {
    Screen::Reset();
    HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    bool ok = false;
    o.installers.push_back([&ok](Engine& e) {
      InstallInput(e);
      WindowOptions w;
      w.width = 800;
      w.height = 600;
      w.vsync = false;
      w.rememberPlacement = true;
      ok = InstallWindow(e, w);
    });
    h_ = std::make_unique<Harness>(o);
    Platform::SetTargetFrameRate(0);
    h_->Step(2);
    return ok;
  }
  // Sends only the press, with repeat left at 0; the tests toggle back with a second press and no
  // release between.
  void F11() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    e.key.keysym.scancode = SDL_SCANCODE_F11;
    SDL_PushEvent(&e);
  }
  bool StepUntil(const std::function<bool()>& done) { return h_->StepUntil(done, 300); }
  std::string File() const { return data_.File("window.json"); }

  test_support::TempFolder data_{"quillory-window"};
  std::unique_ptr<Harness> h_;
};

TEST_F(WindowPlacementTest, F11TogglesFullScreenAndBackToTheWindowedSize) {
  ASSERT_TRUE(Open());
  EXPECT_FALSE(Screen::fullScreen());
  F11();
  EXPECT_TRUE(StepUntil([] { return Screen::fullScreen() && Screen::width() == 1600; }))
      << Screen::width() << "x" << Screen::height();
  EXPECT_EQ(Screen::height(), 900);
  F11();
  EXPECT_TRUE(StepUntil([] { return !Screen::fullScreen() && Screen::width() == 800; }))
      << Screen::width() << "x" << Screen::height();
  EXPECT_EQ(Screen::height(), 600);
}

TEST_F(WindowPlacementTest, TheWindowReopensAsItWasAndKeepsItsWindowedSizeThroughFullScreen) {
  // 960 x 540 differs from the 800 x 600 that Open asks for, so seeing it on screen proves the
  // size came from the file.
  ASSERT_TRUE(WriteWindowPlacement(File(), {120, 90, 960, 540, false, true}));
  ASSERT_TRUE(Open());
  EXPECT_TRUE(StepUntil([] { return Screen::width() == 960 && Screen::height() == 540; }))
      << Screen::width() << "x" << Screen::height();
  F11();  // full screen at the end: the next run opens full screen, and leaves it to 960 x 540
  EXPECT_TRUE(StepUntil([] { return Screen::fullScreen(); }));
  h_.reset();  // shutting down writes the file
  WindowPlacement p;
  ASSERT_TRUE(ReadWindowPlacement(File(), p));
  // The file holds the windowed size although the screen was 1600 wide at shutdown; the second run
  // needs it when F11 leaves full screen.
  EXPECT_EQ(p.width, 960);
  EXPECT_EQ(p.height, 540);
  EXPECT_TRUE(p.fullscreen);

  ASSERT_TRUE(Open());
  EXPECT_TRUE(StepUntil([] { return Screen::fullScreen() && Screen::width() == 1600; }));
  F11();
  EXPECT_TRUE(StepUntil([] { return !Screen::fullScreen() && Screen::width() == 960; }))
      << Screen::width() << "x" << Screen::height();
}

TEST_F(WindowPlacementTest, ADamagedFileIsOneLineAndTheUsualWindow) {
  // In order: broken JSON, an array instead of an object, text for a number, a number far beyond
  // the range of an int, and a window too small to use.
  const std::vector<std::string> bad = {"{oops", "[]", R"({"width": "wide", "height": 500})",
                                        R"({"width": 1e40, "height": 500})", R"({"width": 10, "height": 5})"};
  for (const std::string& text : bad) {
    // The temporary stream closes at the end of the statement, so the text is on disk before Open
    // reads it.
    std::ofstream(File(), std::ios::trunc) << text;
    std::vector<std::string> lines;
    Log::SetSink([&lines](LogLevel, std::string_view l) { lines.emplace_back(l); });
    const bool ok = Open();
    // The sink refers to the local lines, so it is removed before the assertion below can leave
    // the test.
    Log::SetSink(nullptr);
    ASSERT_TRUE(ok) << text;
    EXPECT_EQ(Screen::width(), 800) << text;
    EXPECT_EQ(Screen::height(), 600) << text;
    int faults = 0;
    // Counts only lines that name this file, so unrelated log output does not affect the result.
    for (const std::string& l : lines) faults += l.starts_with("file: " + File() + ": ");
    EXPECT_EQ(faults, 1) << text;
    // Shutdown rewrites window.json, so it has to happen before the next round puts its bad text
    // there.
    h_.reset();
  }
  // The good window it ended with replaced the damaged file.
  WindowPlacement p;
  EXPECT_TRUE(ReadWindowPlacement(File(), p));
  EXPECT_EQ(p.width, 800);
}

}  // namespace
}  // namespace qe

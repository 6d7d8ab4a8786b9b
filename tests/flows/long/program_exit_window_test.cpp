// The program in a real window (Xvfb) over a picture whose SVG holds text and a UI text: it
// leaves with status 0 when its frames are done and when it is told to quit (what closing the
// window sends), never with an abort on the way out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "flows/exit_support.h"
#include "support/WindowTest.h"

namespace {

// Window drivers keep their caches to the end of the process; the leak check would count them.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

int Status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0); }

TEST(ProgramExitWindow, ClosingTheWindowAfterDrawingASvgWithTextExitsZero) {
  using qe::windowtest::InPath;
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("timeout")) << "coreutils' timeout is missing";
  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  test_support::TempFolder dir("program-exit-window");
  const std::string assets = exit_test::TextSpriteAssets(dir);
  const std::string run = "DISPLAY=" + xvfb.display() + " SDL_AUDIODRIVER=dummy " + kNoLeakCheck + " ";
  // A save folder per run: a second run could read the picture from the first one's disk cache.
  const std::string game = std::string(QUILLORY_BINARY_DIR) + "/quillory --window 640x360 --assets " + assets +
                           " --scene TextSprite --save-dir " + dir.File("save");
  const std::string log = " >>" + dir.File("game.log") + " 2>&1";

  EXPECT_EQ(Status(std::system((run + game + "1 --frames 30 --screenshot " + dir.File("shot.png") + log).c_str())), 0)
      << "its frames done";
  EXPECT_TRUE(std::filesystem::exists(dir.File("shot.png")));
  // SDL turns the terminate signal into the same quit event a window's close button sends.
  EXPECT_EQ(Status(std::system((run + "timeout --preserve-status -s TERM 3 " + game + "2" + log).c_str())), 0)
      << "told to quit\n" << qe::windowtest::Shell("cat " + dir.File("game.log"));
}

}  // namespace

// The program itself: headless runs exit cleanly, scripts set the exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "flows/exit_support.h"
#include "support/TempFolder.h"

namespace {

int RunGame(const std::string& args) {
  const std::string cmd = std::string(QUILLORY_BINARY_DIR) + "/quillory " + args + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, HeadlessRunsTheGivenFramesAndExitsZero) {
  test_support::TempFolder save("quillory-program");
  EXPECT_EQ(RunGame("--headless --frames 30 --save-dir " + save.path()), 0);
  EXPECT_TRUE(std::filesystem::exists(save.File("prefs.db")));
}

// Drawing the coin (its SVG holds text) and a UI text, then leaving: a clean exit, no abort
// while the font libraries are finalised.
TEST(Program, ExitsCleanlyAfterDrawingASvgWithTextBesideUiText) {
  test_support::TempFolder dir("program-exit");
  const std::string assets = exit_test::TextSpriteAssets(dir);
  const std::string common = "--assets " + assets + " --save-dir " + dir.File("save") + " --scene TextSprite --frames 5";
  EXPECT_EQ(RunGame("--headless " + common + " --screenshot " + dir.File("shot.png")), 0) << "drawn offscreen";
  EXPECT_TRUE(std::filesystem::exists(dir.File("shot.png")));
  EXPECT_EQ(RunGame("--headless " + common), 0) << "headless without drawing";
}

TEST(Program, UnknownOptionsAreRefused) { EXPECT_EQ(RunGame("--bogus"), 2); }

}  // namespace

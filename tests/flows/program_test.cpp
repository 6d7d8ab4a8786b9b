// The program itself: headless runs exit cleanly, scripts set the exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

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

TEST(Program, UnknownOptionsAreRefused) { EXPECT_EQ(RunGame("--bogus"), 2); }

}  // namespace

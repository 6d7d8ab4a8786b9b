// The level checker over the shipped levels and over a folder of broken ones. Each solution is
// played once here (--quick); the timing sweep runs with the long tests.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out;
};

Result RunChecker(const std::string& args) {
  // Sanitizer builds: the forked checks keep SDL's caches to the end of the process.
  const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + QUILLORY_BINARY_DIR + "/levelcheck " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(LevelCheck, EveryShippedLevelAndPuzzleWinsByItsSolution) {
  const Result r = RunChecker("--quick --jobs 2 --assets " + std::string(QUILLORY_ASSETS));
  EXPECT_EQ(r.code, 0) << r.out;
  for (int level = 1; level <= 24; ++level) EXPECT_TRUE(Has(r.out, "Level_1_" + std::to_string(level) + ": ok")) << r.out;
  for (int puzzle = 0; puzzle <= 5; ++puzzle) EXPECT_TRUE(Has(r.out, "Puzzle_" + std::to_string(puzzle) + ": ok")) << r.out;
  EXPECT_NE(r.out.find("30 levels, 0 failed"), std::string::npos) << r.out;
}

// The shipped assets with the broken levels of tests/fixtures/levelcheck in place of the levels.
TEST(LevelCheck, EachBrokenLevelGetsALineNamingItsFileAndTheOthersAreStillChecked) {
  test_support::TempFolder dir("levelcheck");
  ASSERT_FALSE(dir.path().empty());
  const fs::path root(dir.path());
  fs::create_directories(root / "scenes");
  for (const auto& e : fs::directory_iterator(QUILLORY_ASSETS))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), root / e.path().filename());
  for (const auto& e : fs::directory_iterator(fs::path(QUILLORY_FIXTURES) / "levelcheck" / "scenes"))
    fs::create_symlink(e.path(), root / "scenes" / e.path().filename());

  const Result r = RunChecker("--quick --jobs 2 --assets " + root.string());
  EXPECT_EQ(r.code, 1) << r.out;
  const struct {
    const char* level;
    const char* line;
  } cases[] = {
      {"Level_9_2", "scenes/Level_9_2.json: -: -: not JSON (byte 49)"},
      {"Level_9_3", "scenes/Level_9_3.json: Dragon: prefab: no prefab \"level/Dragon\""},
      {"Level_9_4", "scenes/Level_9_4.solution: solution[1]: no object \"Zebra\" in the level"},
      {"Level_9_5", "scenes/Level_9_5.solution: no solution file"},
      {"Level_9_6", "scenes/Level_9_6.json: solution: no win within 8 s of the last tap"},
      {"Level_9_7", "scenes/Level_9_7.json: idle: won at 0.02 s without a tap"},
      {"Level_9_8",
       "scenes/Level_9_8.json: Owl: not wholly in the phone view (0.85..1.75 x 5.05..5.95; the view is -8.89..8.89 x "
       "-5.00..5.00)"},
      {"Level_9_9", "scenes/Level_9_9.solution: solution[0]: a tap needs \"tap\" (an object name) and \"at\" (seconds)"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Has(r.out, c.line)) << c.line << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, std::string(c.level) + ": FAILED")) << r.out;
  }
  // The sound level among them.
  EXPECT_TRUE(Has(r.out, "Level_9_1: ok")) << r.out;
  EXPECT_NE(r.out.find("9 levels, 8 failed"), std::string::npos) << r.out;
  // Only the tablet's view is wider: the owl off the top fails on the phone alone.
  EXPECT_EQ(r.out.find("Level_9_8.json: Owl: not wholly in the tablet view"), std::string::npos) << r.out;
}

}  // namespace

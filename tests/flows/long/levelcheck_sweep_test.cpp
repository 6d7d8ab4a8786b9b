// The level checker's full run over the shipped levels: thirty seconds of doing nothing, and
// twenty tries of each solution with every tap moved by up to 0.15 s; its report and its search.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out;
};

Result RunChecker(const std::string& args, const std::string& assets = QUILLORY_ASSETS) {
  const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + QUILLORY_BINARY_DIR + "/levelcheck --assets " +
                          assets + " " + args + " 2>&1";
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

TEST(LevelCheckSweep, EverySolutionSurvivesSloppyTimingAndIdleLevelsWaitForThePlayer) {
  const Result r = RunChecker("--jobs 2");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("30 levels, 0 failed"), std::string::npos) << r.out;
}

// The broken fixture levels of tests/fixtures/levelcheck in place of the shipped ones: a solution
// that never wins fails the sweep too, and only the broken levels fail.
TEST(LevelCheckSweep, TheSweepNamesALevelWhoseSolutionFailsItsTries) {
  test_support::TempFolder dir("levelcheck-sweep");
  ASSERT_FALSE(dir.path().empty());
  const fs::path root(dir.path());
  fs::create_directories(root / "scenes");
  for (const auto& e : fs::directory_iterator(QUILLORY_ASSETS))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), root / e.path().filename());
  for (const auto& e : fs::directory_iterator(fs::path(QUILLORY_FIXTURES) / "levelcheck" / "scenes"))
    fs::create_symlink(e.path(), root / "scenes" / e.path().filename());
  const Result r = RunChecker("--jobs 2", root.string());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("scenes/Level_9_6.json: solution: wins only 0 of 20 tries with taps moved by up to 0.15 s\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Level_9_1: ok\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("9 levels, 8 failed"), std::string::npos) << r.out;
}

TEST(LevelCheckSweep, TheReportHasALineOfFiguresPerLevel) {
  const Result r = RunChecker("--report --jobs 2");
  EXPECT_EQ(r.code, 0) << r.out;
  std::istringstream in(r.out);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Level_", 0) != 0 && line.rfind("Puzzle_", 0) != 0) continue;
    ++rows;
    std::istringstream cols(line);
    std::string name, wins, robust, stars;
    cols >> name >> wins >> robust >> stars;
    EXPECT_EQ(wins, "yes") << line;
    EXPECT_EQ(robust.substr(robust.find('/')), "/20") << line;
    // Levels 1 and 2 have neither item nor timer; every other level gives three stars.
    EXPECT_EQ(stars, name == "Level_1_1" || name == "Level_1_2" ? "-" : "yes") << line;
    EXPECT_NE(line.find('%'), std::string::npos) << line;
  }
  EXPECT_EQ(rows, 30) << r.out;
}

TEST(LevelCheckSweep, TheSearchFindsTheFirstLevelsOneTap) {
  const Result r = RunChecker("--search Level_1_1 --taps 1 --grid 0.5 --until 2");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Level_1_1: 5 plans tried, 5 win"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": Owl@0.00\n"), std::string::npos) << r.out;
}

}  // namespace

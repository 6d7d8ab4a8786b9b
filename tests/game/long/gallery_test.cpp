// quillory --gallery: every screen and every stage's level look at both sizes, drawn with its
// art: no sprite or font fails to load and no picture is nearly blank.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <SDL_image.h>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Grey-level standard deviation of a PNG, 0..1; -1 when it does not decode.
double GreyStdDev(const std::string& file) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return -1;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return -1;
  double sum = 0, sum2 = 0;
  const int n = s->w * s->h;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const uint32_t p = row[x];
      const double g = (0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255)) / 255.0;
      sum += g;
      sum2 += g * g;
    }
  }
  SDL_FreeSurface(s);
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

std::string ReadText(const std::string& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(Gallery, EveryScreenAndStageLookIsDrawnWithItsArtAtBothSizes) {
  test_support::TempFolder tmp("quillory-gallery");
  ASSERT_FALSE(tmp.path().empty());
  const std::string out = tmp.File("shots"), log = tmp.File("log.txt");
  const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + QUILLORY_BINARY_DIR +
                          "/quillory --gallery " + out + " >" + tmp.File("list.txt") + " 2>" + log;
  const int status = std::system(cmd.c_str());
  const std::string errors = ReadText(log);
  ASSERT_TRUE(WIFEXITED(status)) << errors;
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;  // 1: a sprite or a font failed to load
  EXPECT_EQ(errors.find("sprite"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("fonts:"), std::string::npos) << errors;

  std::set<std::string> screens[2], levels[2];
  int stages[2] = {0, 0};
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".png") continue;
    const int size = name.find("_16x9") != std::string::npos ? 0 : 1;
    const std::string what = name.substr(0, name.rfind('_'));
    if (what.starts_with("screen_")) screens[size].insert(what);
    if (what.starts_with("level_stage")) ++stages[size];
    if (what.starts_with("first_")) levels[size].insert(what.substr(6));
    const double spread = GreyStdDev(e.path().string());
    EXPECT_GT(spread, 0.04) << name << " is nearly blank (grey-level std dev " << spread << ")";
  }
  EXPECT_TRUE(screens[0].count("screen_MainMenu")) << "no main menu picture";
  EXPECT_GE(screens[0].size(), 4u);
  EXPECT_EQ(screens[0], screens[1]);  // every screen at both sizes
  EXPECT_EQ(stages[0], 6);
  EXPECT_EQ(stages[1], 6);
  // Every shipped level and daily puzzle as it opens, at both sizes.
  std::set<std::string> shipped;
  for (const auto& e : fs::directory_iterator(fs::path(QUILLORY_ASSETS) / "scenes")) {
    const std::string n = e.path().stem().string();
    if (e.path().extension() == ".json" && (n.starts_with("Level_") || n.starts_with("Puzzle_"))) shipped.insert(n);
  }
  EXPECT_GE(shipped.size(), 30u);
  EXPECT_EQ(levels[0], shipped);
  EXPECT_EQ(levels[1], shipped);
}

// The road through the menus in a real window under Xvfb, clicked with xdotool: main menu,
// stage strip, level page, back, home, on into a level and out of it back home; every screen
// looks different from the one before. The same walk in Japanese and Vietnamese, whose texts all have glyphs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <SDL_image.h>

#include "engine/render/Font.h"
#include "engine/platform/Platform.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiSystem.h"
#include "flows/nav_support.h"
#include "game/localisation/LocalisationManager.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

using namespace nav_test;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

namespace {

using namespace std::chrono_literals;

constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

struct Step {
  std::string name;   // what the click leads to
  qe::Vec2 click;     // window pixels
};

// Where each button of the walk sits in a 1280x720 window, found by walking it headless.
class WalkPlan : public NavFlow {
 public:
  void TestBody() override {}
  std::vector<Step> Plan() {
    SetUp();
    std::vector<Step> steps;
    auto at = [&](const std::string& path, const std::string& name) {
      qe::Vec2 p;
      EXPECT_TRUE(qe::Ui::ScreenCenter(h->Find(path), p)) << path;
      steps.push_back({name, p});
      EXPECT_TRUE(TapThrough(path)) << path;
      h->StepSeconds(0.6);
    };
    OpenLevels(1, 2);
    at("Canvas/MainMenu/Content/Play", "stages");
    at("Canvas/StageMenu/Strip/Page0/Stage1/Play", "levels");
    at("Canvas/LevelsMenu/Back", "stages again");
    at("Canvas/StageMenu/Home", "main menu");
    at("Canvas/MainMenu/Content/Play", "stages once more");
    at("Canvas/StageMenu/Strip/Page0/Stage1/Play", "levels once more");
    at("Canvas/LevelsMenu/Strip/Page0/Level1", "level");
    h->StepSeconds(1);
    at("Canvas/GameMenu/Bar/Menu", "levels after the level");
    EXPECT_TRUE(levels->onScene);
    at("Canvas/LevelsMenu/Back", "stages after the level");
    at("Canvas/StageMenu/Home", "home");
    EXPECT_TRUE(mm->mainMenu->onScene);
    return steps;
  }
};

// Share of pixels that differ clearly between two pictures of the same size.
double Difference(const std::string& a, const std::string& b) {
  SDL_Surface* ra = IMG_Load(a.c_str());
  SDL_Surface* rb = IMG_Load(b.c_str());
  if (!ra || !rb) return -1;
  SDL_Surface* sa = SDL_ConvertSurfaceFormat(ra, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_Surface* sb = SDL_ConvertSurfaceFormat(rb, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(ra);
  SDL_FreeSurface(rb);
  long differ = 0, total = 0;
  if (sa->w == sb->w && sa->h == sb->h)
    for (int y = 0; y < sa->h; ++y)
      for (int x = 0; x < sa->w; ++x) {
        const uint8_t* p = static_cast<const uint8_t*>(sa->pixels) + y * sa->pitch + x * 4;
        const uint8_t* q = static_cast<const uint8_t*>(sb->pixels) + y * sb->pitch + x * 4;
        ++total;
        differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
      }
  SDL_FreeSurface(sa);
  SDL_FreeSurface(sb);
  return total ? double(differ) / double(total) : -1;
}

void Walk(const std::string& lang) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(InPath("import")) << "ImageMagick's import is missing (scripts/setup installs it)";
  std::vector<Step> steps;
  {
    WalkPlan plan;
    steps = plan.Plan();
  }
  ASSERT_EQ(steps.size(), 10u);
  const test_support::TempFolder dir("quillory-nav-window");
  const std::string save = dir.path() + "/save";
  {
    auto store = qe::OpenSqliteStore(save);
    store->SetInt("stage_1_openLevel2", 1);
    store->Save();
  }
  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = "DISPLAY=" + xvfb.display();
  std::vector<std::string> args = {std::string(QUILLORY_BINARY_DIR) + "/quillory", "--assets", NavAssets(), "--save-dir", save,
                                   "--window", "1280x720"};
  if (!lang.empty()) args.insert(args.end(), {"--lang", lang});
  qe::windowtest::Child game(args, {disp, "SDL_AUDIODRIVER=dummy", kNoLeakCheck}, dir.path() + "/game.log");
  ASSERT_TRUE(game.running());
  const std::string window = qe::windowtest::FindGameWindow(xvfb.display());
  ASSERT_FALSE(window.empty()) << "no game window";
  std::this_thread::sleep_for(2500ms);  // boot, and the main menu's curtain opens
  auto shot = [&](const std::string& name) {
    std::string file = dir.path() + "/" + name + ".png";
    for (char& c : file)
      if (c == ' ') c = '_';
    // import can wait for ever on a window it cannot grab yet: bounded, and tried once more.
    for (int attempt = 0; attempt < 2 && !std::filesystem::exists(file); ++attempt)
      Shell(disp + " timeout 20 import -window " + window + " " + file + " 2>/dev/null");
    return file;
  };
  std::string previous = shot("0 main menu");
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    qe::windowtest::ClickWindow(xvfb.display(), window, s.click.x, s.click.y);
    std::this_thread::sleep_for(2200ms);  // curtain down, screens swap, curtain up
    const std::string now = shot(std::to_string(i + 1) + " " + s.name);
    ASSERT_TRUE(std::filesystem::exists(now));
    const double d = Difference(previous, now);
    EXPECT_GT(d, 0.05) << s.name << " looks like the screen before it (" << d << "): " << now << "\n"
                       << Shell("cat '" + dir.path() + "/game.log'");
    previous = now;
  }
  EXPECT_TRUE(game.running()) << Shell("cat '" + dir.path() + "/game.log'");
  if (const char* keep = std::getenv("QUILLORY_KEEP_SHOTS")) Shell(std::string("cp ") + dir.path() + "/*.png " + keep);
}

TEST(NavWindow, TheMenusAreWalkedWithTheMouse) { Walk(""); }

class NavWindowLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(NavWindowLanguage, TheWalkDrawsEveryTextWithRealGlyphs) {
  const std::string lang = GetParam();
  // Every text of the table as its labels draw it (Vietnamese in Arial).
  {
    auto h = MakeHarness();
    qe::Platform::SetLanguageOverride(lang);
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil([] { return bool(LocalisationManager::instance); }, 300));
    EXPECT_EQ(LocalisationManager::Code(LocalisationManager::curLang), lang);
    const qe::JsonValue table = LocalisationManager::itemData["Localisation"];
    ASSERT_GT(table.Count(), 20u);
    qe::Fonts::SetLanguageHint(lang == "JA" ? "ja" : "");
    for (const std::string& key : table.Keys()) {
      qe::TextRequest r;
      r.text = LocalisationManager::GetValue(key);
      r.family = LocalisationManager::CurrentFont();
      r.style = qe::FontStyle::Bold;
      r.pixelSize = 32;
      EXPECT_EQ(qe::Fonts::Measure(r).missingGlyphs, 0) << key << ": " << r.text;
    }
    qe::Fonts::SetLanguageHint("");
    qe::Platform::SetLanguageOverride("");
  }
  Walk(lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, NavWindowLanguage, ::testing::Values("JA", "VI"));

}  // namespace

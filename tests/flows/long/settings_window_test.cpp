// The settings, credits, consent and erase dialogs in a real window under Xvfb, clicked with
// xdotool: each opened from its button and closed again, every step looking different from the
// one before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <SDL_image.h>

#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiSystem.h"
#include "flows/nav_support.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

using namespace nav_test;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

namespace {

using namespace std::chrono_literals;

// Walks the dialogs twice: first in-process, where the centre of each button is recorded just
// before it is tapped, then in the real program, where the mouse clicks those recorded points. A
// screenshot follows each click and must differ enough from the one before it. The points hold for
// the window only while both runs show the same screen at each step, so both begin at the consent
// dialog and follow one order.
struct Step {
  std::string name;
  qe::Vec2 click;
};

class DialogPlan : public NavFlow {
 public:
  // The test base class leaves this pure virtual; the empty body lets the fixture be created as a
  // plain object inside another test. Googletest does not run SetUp for such an object, so Plan
  // calls it itself.
  void TestBody() override {}
  std::vector<Step> Plan() {
    SetUp();
    std::vector<Step> steps;
    // The centre is read before the tap, since the tap may take the button off the screen. The 0.8
    // s afterwards let the next dialog settle before its button is measured.
    auto at = [&](const std::string& path, const std::string& name) {
      qe::Vec2 p;
      EXPECT_TRUE(qe::Ui::ScreenCenter(h->Find(path), p)) << path;
      steps.push_back({name, p});
      EXPECT_TRUE(h->Tap(path)) << path;
      h->StepSeconds(0.8);
    };
    at("Canvas/GDPRMenu/Panel/Ok", "consent accepted");
    at("Canvas/MainMenu/Content/Settings", "settings");
    at("Canvas/SettingsMenu/Panel/Credits", "credits");
    at("Canvas/CreditsMenu/Panel/Close", "credits closed");
    at("Canvas/SettingsMenu/Panel/Erase", "erase dialog");
    at("Canvas/AskMenu/Panel/Close", "erase dialog closed");
    at("Canvas/SettingsMenu/Panel/Close", "settings closed");
    EXPECT_TRUE(mm->mainMenu->onScene);
    EXPECT_FALSE(mm->settingsMenu->gameObject()->activeSelf());
    return steps;
  }
};

// Share of pixels, from 0 to 1, whose red, green and blue differences add up to more than 60;
// alpha is ignored. From (10,10,10) to (30,30,30) the sum is exactly 60 and does not count, to
// (31,30,30) it is 61 and does. An unreadable file or unequal sizes give -1, which fails the
// caller's greater-than check.
double Difference(const std::string& a, const std::string& b) {
  SDL_Surface* ra = IMG_Load(a.c_str());
  SDL_Surface* rb = IMG_Load(b.c_str());
  if (!ra || !rb) return -1;
  // RGBA32 puts the bytes in the order red, green, blue, alpha on any machine, which the indexing
  // below relies on.
  SDL_Surface* sa = SDL_ConvertSurfaceFormat(ra, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_Surface* sb = SDL_ConvertSurfaceFormat(rb, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(ra);
  SDL_FreeSurface(rb);
  long differ = 0, total = 0;
  if (sa->w == sb->w && sa->h == sb->h)
    for (int y = 0; y < sa->h; ++y)
      for (int x = 0; x < sa->w; ++x) {
        // Rows are stepped by pitch, in bytes, because a surface may pad its rows beyond w * 4.
        const uint8_t* p = static_cast<const uint8_t*>(sa->pixels) + y * sa->pitch + x * 4;
        const uint8_t* q = static_cast<const uint8_t*>(sb->pixels) + y * sb->pitch + x * 4;
        ++total;
        differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
      }
  SDL_FreeSurface(sa);
  SDL_FreeSurface(sb);
  return total ? double(differ) / double(total) : -1;
}

TEST(SettingsWindow, TheDialogsOpenFromTheirButtonsAndCloseWithTheMouse) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(InPath("import")) << "ImageMagick's import is missing (scripts/setup installs it)";
  std::vector<Step> steps;
  {
    DialogPlan plan;
    steps = plan.Plan();
  }
  // One step per at() call in Plan, so a longer or shorter walk must change this number too.
  ASSERT_EQ(steps.size(), 7u);
  const test_support::TempFolder dir("quillory-settings-window");
  const std::string save = dir.path() + "/save";
  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = "DISPLAY=" + xvfb.display();
  qe::windowtest::Child game({std::string(QUILLORY_BINARY_DIR) + "/quillory", "--assets", NavAssets(), "--save-dir", save,
                              "--window", "1280x720"},
                             {disp, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, dir.path() + "/game.log");
  ASSERT_TRUE(game.running());
  const std::string window = qe::windowtest::FindGameWindow(xvfb.display());
  ASSERT_FALSE(window.empty()) << "no game window";
  std::this_thread::sleep_for(2500ms);
  auto shot = [&](const std::string& name) {
    std::string file = dir.path() + "/" + name + ".png";
    // The name goes unquoted into a shell command, so "0 consent" is saved as 0_consent.png.
    for (char& c : file)
      if (c == ' ') c = '_';
    // import can wait for ever on a window it cannot grab yet: bounded, and tried once more.
    for (int attempt = 0; attempt < 2 && !std::filesystem::exists(file); ++attempt)
      Shell(disp + " timeout 20 import -window " + window + " " + file + " 2>/dev/null");
    // The name is returned even if both attempts made no file, so callers have to check that it
    // exists.
    return file;
  };
  std::string previous = shot("0 consent");
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    qe::windowtest::ClickWindow(xvfb.display(), window, s.click.x, s.click.y);
    std::this_thread::sleep_for(1200ms);
    const std::string now = shot(std::to_string(i + 1) + " " + s.name);
    ASSERT_TRUE(std::filesystem::exists(now));
    const double d = Difference(previous, now);
    // In a 1280x720 shot, 2% means that more than 18432 of the 921600 pixels must change.
    EXPECT_GT(d, 0.02) << s.name << " looks like the screen before it (" << d << "): " << now << "\n"
                       << Shell("cat '" + dir.path() + "/game.log'");
    // Each shot is compared with its direct predecessor, so returning to a screen seen earlier
    // still counts as a change.
    previous = now;
  }
  EXPECT_TRUE(game.running()) << Shell("cat '" + dir.path() + "/game.log'");
  // A fatal assertion returns before this point, so the shots are copied only after the whole
  // walk.
  if (const char* keep = std::getenv("QUILLORY_KEEP_SHOTS")) Shell(std::string("cp ") + dir.path() + "/*.png " + keep);
}

}  // namespace

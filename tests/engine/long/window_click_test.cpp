// A real window under Xvfb: the game opens the sandbox scene, a click sent with xdotool on its
// button plays the click sound, and SDL's disk audio driver shows non-silent samples written
// after the click (and none before it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/audio/WavWriter.h"
#include "engine/platform/Platform.h"
#include "engine/ui/UiSystem.h"
#include "support/LinkedAssets.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"


namespace qe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using windowtest::Child;
using windowtest::InPath;
using windowtest::Shell;


bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Largest absolute 16-bit sample from `offset` bytes on.
int Peak(const std::string& raw, size_t offset) {
  int peak = 0;
  for (size_t i = offset & ~size_t(1); i + 1 < raw.size(); i += 2) {
    const int16_t s = int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1])) << 8);
    peak = std::max(peak, std::abs(int(s)));
  }
  return peak;
}

TEST(WindowClick, ClickOnTheSandboxButtonPlaysTheSound) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  const std::string binary = std::string(QUILLORY_BINARY_DIR) + "/quillory";
  ASSERT_TRUE(fs::exists(binary)) << binary;

  test_support::TempFolder work("quillory-window");
  ASSERT_FALSE(work.path().empty());
  const fs::path dir = work.path();

  // The game's assets, with a click clip of our own so the test does not hang on generated sounds.
  test_support::LinkedAssets linked("quillory-window-assets");
  linked.EmptyFolder("audio");
  const fs::path assets = linked.root();
  Tone tone;
  tone.seconds = 0.6;
  tone.frequency = 440;
  ASSERT_TRUE(WriteToneWav((assets / "audio" / "button_1.wav").string(), tone));

  // Where the button lands in a 1280x720 window, from the same layout the game uses.
  Vec2 click;
  {
    Screen::Reset();
    HarnessOptions o;
    o.assetsDir = assets.string();
    o.installers.push_back([](Engine& e) { InstallUi(e); });
    Harness h(o);
    ASSERT_TRUE(h.Load("Sandbox"));
    ASSERT_TRUE(Ui::ScreenCenter(h.Find("Canvas/ClickButton"), click));
  }

  windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = xvfb.display();

  const std::string raw = (dir / "out.raw").string(), log = (dir / "game.log").string();
  Child game({binary, "--assets", assets.string(), "--scene", "Sandbox", "--save-dir", (dir / "save").string(),
              "--window", "1280x720"},
             {"DISPLAY=" + disp, "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw, "SDL_DISKAUDIODELAY=10",
              "QUILLORY_FIRST_FRAME_MARK=1"},
             log);
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("first frame drawn") != std::string::npos || !game.running(); }, 30s));
  ASSERT_TRUE(game.running()) << ReadAll(log);
  ASSERT_NE(ReadAll(log).find("first frame drawn"), std::string::npos) << ReadAll(log);

  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string ids = Shell("DISPLAY=" + disp + " xdotool search --name '^quillory$' 2>/dev/null");
        window = ids.substr(0, ids.find('\n'));
        return !window.empty();
      },
      10s));

  // The device runs silent before the click: some audio written, all of it zero.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(raw) && fs::file_size(raw) > 44100 * 4 / 4; }, 10s));
  const size_t before = fs::file_size(raw);
  EXPECT_EQ(Peak(ReadAll(raw), 0), 0) << "sound before the click";

  Shell("DISPLAY=" + disp + " xdotool mousemove --window " + window + " " + std::to_string(int(click.x)) + " " +
      std::to_string(int(click.y)) + " click 1");
  int peak = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        peak = Peak(ReadAll(raw), before);
        return peak > 2000;
      },
      10s))
      << "peak after the click: " << peak << "\n" << ReadAll(log);
  EXPECT_TRUE(game.running()) << ReadAll(log);
  game.Stop();
}

}  // namespace
}  // namespace qe

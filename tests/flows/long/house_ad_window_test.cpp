// A rewarded advertisement in a real window under Xvfb: real mouse clicks (xdotool) on the
// in-level skip button and the skip dialog's OK bring the house network's card over the level;
// it counts down, and a click on its close button pays the gift "skip" (the win screen).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/net/ScriptedWebBackend.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/services/HouseAdCard.h"
#include "engine/services/Services.h"
#include "engine/time/Time.h"
#include "engine/ui/UiSystem.h"
#include "game/ads/AdsManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/level_support.h"
#include "game/progress/Progress.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/WinMenu.h"
#include "support/WindowTest.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Share of the frame's pixels close to a colour (0xRRGGBB).
double Share(const std::vector<uint32_t>& px, uint32_t rgb, int tolerance) {
  // Without pixels the division at the end would be 0 by 0.
  if (px.empty()) return 0;
  size_t n = 0;
  for (uint32_t p : px) {
    // The channels become int before the subtraction, as unsigned values would wrap below zero.
    // The top byte is ignored. For 0xfff6e0 with tolerance 12, a pixel 0xf5f0d8 differs by 10, 6
    // and 8 and counts; 0xf0f6e0 is 15 off in red and does not.
    const int dr = int((p >> 16) & 0xff) - int((rgb >> 16) & 0xff);
    const int dg = int((p >> 8) & 0xff) - int((rgb >> 8) & 0xff);
    const int db = int(p & 0xff) - int(rgb & 0xff);
    if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance) ++n;
  }
  return double(n) / double(px.size());
}

TEST(HouseAdWindow, TheCardIsDrawnAndAClickOnItsCloseButtonPaysTheGift) {
  if (!qe::windowtest::InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(qe::windowtest::InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  const std::string display = qe::windowtest::SharedDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  qe::Screen::Reset();

  RegisterGameTypes();
  // Set by the installer below through its reference capture, and checked once the harness has
  // been built.
  bool windowOk = false;
  qe::HarnessOptions o;
  o.assetsDir = level_test::LevelAssets();
  // The game runs inside this process, with a real window, so the test can step it and look at its
  // objects while the clicks arrive from outside.
  o.installers.push_back([&](qe::Engine& e) {
    // The shipped settings with only the waiting times and the config address replaced. The 2 s
    // countdown set here is what the 2.2 s step further down relies on.
    qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
    s.houseAdLoadSeconds = 0.2;
    s.houseAdCountdownSeconds = 2;
    s.remoteConfigUrl = "https://config.test/remote.json";
    auto web = std::make_shared<qe::ScriptedWebBackend::Shared>();
    // Every web request gets this one answer, so the test depends on no server.
    web->answer = [](const qe::WebRequest&) { return qe::ScriptedWebBackend::Ok(R"({"ads": true})"); };
    qe::InstallWeb(e, std::make_unique<qe::ScriptedWebBackend>(web), s.web);
    qe::InstallServices(e, {.settings = s, .adNetwork = nullptr});  // the house network
    qe::InstallPhysics(e);
    qe::InstallInput(e);
    qe::WindowOptions w;
    w.width = 800;
    w.height = 600;
    w.vsync = false;
    w.fixedWindow = true;
    windowOk = qe::InstallWindow(e, w);
    qe::InstallAudio(e, true);
  });
  auto h = std::make_unique<qe::Harness>(o);
  ASSERT_TRUE(windowOk);
  qe::Platform::SetTargetFrameRate(0);
  ASSERT_TRUE(h->Load("Preloader"));
  ASSERT_TRUE(h->StepUntil([] { return MenuManager::instance && GameManager::instance && AdsManager::instance; }, 300));
  MenuManager* mm = MenuManager::instance.get();
  GameManager* gm = GameManager::instance.get();
  AdsManager* ads = AdsManager::instance.get();

  // In a level restarted often enough, with an advertisement loaded: the skip button shows.
  mm->mainMenu->Hide();
  gm->levelType = GameManager::TypeOfGame::Level;
  gm->currentStage = 1;
  gm->LoadLevel(1);
  ASSERT_TRUE(h->StepUntil([] { return Universe::instance && Universe::instance->canTap; }, 120));
  h->StepSeconds(0.6);  // the curtain opens
  // The load time was set to 0.2 s above, well within these 360 steps.
  ASSERT_TRUE(h->StepUntil([&] { return ads->IsRewardedVideoReady(); }, 60 * 6));
  // Brings the restart counter to its threshold directly, instead of restarting the level that
  // many times.
  gm->countOfRestarts = gm->countOfRestrtsBeforeSkip;
  auto* game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(h->StepUntil([&] { return game->skipButton && game->skipButton->activeSelf(); }, 10));
  std::string window =
      qe::windowtest::Shell("DISPLAY=" + display + " xdotool search --name '^quillory$' 2>/dev/null | tail -1");
  // Cuts the newline after the window id. With no window found the search gives npos, npos + 1 is
  // 0, and the string stays empty for the check below.
  window.erase(window.find_last_not_of("\n") + 1);
  ASSERT_FALSE(window.empty()) << "no game window";
  const float ratio = qe::WindowPixelRatio();
  // Looks up the target's centre at the moment of the click. The centre is in pixels and the mouse
  // moves in window units: at a ratio of 2, pixel 400 becomes 200. An ASSERT failing in here
  // leaves only the lambda, not the test.
  auto click = [&](qe::GameObject* target) {
    qe::Vec2 at;
    ASSERT_TRUE(qe::Ui::ScreenCenter(target, at));
    qe::windowtest::Shell("DISPLAY=" + display + " xdotool mousemove --window " + window + " " +
                          std::to_string(int(at.x / ratio)) + " " + std::to_string(int(at.y / ratio)) + " click 1");
  };
  const int32_t count = Progress::AdsCount();
  // The skip button opens the skip dialog, whose OK asks for the advertisement.
  click(game->skipButton.get());
  Menu* dialog = mm->GetScreen("SkipMenu");
  ASSERT_NE(dialog, nullptr);
  // The steps alone could run out before the click arrives. With 2 ms of sleep in each, 600 of
  // them give it at least 1.2 s of real time.
  ASSERT_TRUE(h->StepUntil(
      [&] {
        std::this_thread::sleep_for(2ms);
        return dialog->onScene;
      },
      600))
      << "the skip button did not open the skip dialog";
  h->StepSeconds(0.5);  // its opening clip
  click(h->Find("Canvas/SkipMenu/Panel/Ok"));
  ASSERT_TRUE(h->StepUntil(
      [&] {
        std::this_thread::sleep_for(2ms);  // the click travels through the X server
        return qe::FindObjectOfType<qe::HouseAdCard>() != nullptr;
      },
      600))
      << "the skip dialog asked for no advertisement";
  EXPECT_EQ(ads->currentGift, "skip");
  h->Step(2);
  qe::HouseAdCard* card = qe::FindObjectOfType<qe::HouseAdCard>();
  ASSERT_NE(card, nullptr);
  // The level stands still under the card, yet the close button must still appear after 2.2 s: the
  // countdown may not depend on the time scale.
  EXPECT_EQ(qe::Time::timeScale(), 0.0f);
  EXPECT_FALSE(card->closeButton->activeSelf());  // counting down
  h->StepSeconds(2.2);
  ASSERT_TRUE(card->closeButton->activeSelf());

  const std::string shot = std::string(QUILLORY_BINARY_DIR) + "/house_ad_card.png";
  // Kept in the build folder so that the messages below can point to it. No step lies between the
  // picture and the pixel read, so both show the same state.
  ASSERT_TRUE(qe::WriteScreenshot(h->engine(), shot));
  int w = 0, ht = 0;
  const std::vector<uint32_t> px = qe::ReadFramePixels(h->engine(), &w, &ht);
  // In a frame of 800 by 600 pixels, 0.04 is 19200 pixels of panel colour and 0.10 is 48000 of the
  // dimmed one.
  EXPECT_GT(Share(px, 0xfff6e0, 12), 0.04) << "no card panel in " << shot;
  EXPECT_GT(Share(px, 0x1c1526, 24), 0.10) << "the game is not dimmed under the card in " << shot;

  click(card->closeButton.get());
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  ASSERT_NE(win, nullptr);
  // The result is kept and checked with EXPECT, so the clean-up at the end runs even when the win
  // screen never comes.
  const bool paid = h->StepUntil(
      [&] {
        std::this_thread::sleep_for(2ms);  // the click travels through the X server
        return win->onScene;
      },
      600);
  EXPECT_TRUE(paid) << "the gift \"skip\" was not paid";
  EXPECT_EQ(Progress::AdsCount(), count + 1);
  EXPECT_EQ(qe::FindObjectOfType<qe::HouseAdCard>(), nullptr);
  // Compared with the game's own scale rather than a fixed 1, as that is the value to be restored
  // after the card.
  EXPECT_EQ(qe::Time::timeScale(), gm->timeScale);
  h.reset();
  // The target of 0 set above is process-wide, so it is put back once the harness is gone.
  qe::Platform::SetTargetFrameRate(60);
  qe::Screen::Reset();
}

}  // namespace

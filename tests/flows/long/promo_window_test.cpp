// The promotion and the reminders in a real window under Xvfb, on a private session bus with a
// small notification server: real clicks close the start-up banner and open the win screen's
// promoted game; hiding the window (the game's pause) brings a reminder due in 2 s to the
// server; showing it again drops what is still pending.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Notifications.h"
#include "engine/ui/UiSystem.h"
#include "flows/promo_support.h"
#include "game/screens/WinMenu.h"
#include "game/services/CrossPromo_BootUp.h"
#include "game/services/CrossPromo_Icon.h"
#include "game/services/LocalNotification.h"
#include "support/WindowTest.h"

namespace {

using namespace std::chrono_literals;
using namespace promo_test;
namespace fs = std::filesystem;

int Lines(const std::string& file) {
  const std::string text = ReadAll(file);
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(PromoWindow, BannerAndIconTakeClicksAndAHiddenWindowGetsItsReminder) {
  if (!qe::windowtest::InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(qe::windowtest::InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(qe::windowtest::InPath("dbus-run-session")) << "dbus is missing (scripts/setup installs it)";
  const std::string display = qe::windowtest::SharedDisplay();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  qe::Screen::Reset();

  // A private session bus with the notification server on it.
  test_support::TempFolder dir("promo-window");
  const std::string received = dir.File("received.jsonl"), address = dir.File("bus.txt");
  const std::string script = std::string(QUILLORY_FIXTURES) + "/../support/notification_server.py";
  // The system's interpreter: the bus bindings come with the system's packages.
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  qe::windowtest::Child bus({"dbus-run-session", "--", python, script, received, address}, {}, dir.File("bus.log"));
  for (int i = 0; i < 100 && !fs::exists(address); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(address)) << ReadAll(dir.File("bus.log"));
  setenv("DBUS_SESSION_BUS_ADDRESS", ReadAll(address).c_str(), 1);

  Server server;
  server.SetJson("/doc.json", Doc{}.Text(server));
  for (const char* name : {"/a_icon.png", "/c_icon.png"}) server.SetPicture(name, PictureBytes(128, 128, 0xff3399ff));
  for (const char* name : {"/a_portrait.png", "/c_portrait.png"}) server.SetPicture(name, PictureBytes(480, 800, 0xffff9933));

  RegisterGameTypes();
  bool windowOk = false;
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  const std::string docUrl = server.Url("/doc.json");
  o.installers.push_back([&](qe::Engine& e) {
    qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
    s.web.allowLoopbackHttp = true;
    s.crossPromoUrl = docUrl;
    qe::InstallWeb(e, qe::MakeCurlWebBackend(), s.web);
    qe::InstallServices(e, {.settings = s, .adNetwork = std::make_unique<qe::ScriptedAdNetwork>()});
    qe::InstallPhysics(e);
    qe::InstallInput(e);
    qe::WindowOptions w;
    w.width = 450;
    w.height = 800;
    w.vsync = false;
    w.fixedWindow = true;
    windowOk = qe::InstallWindow(e, w);
    qe::InstallAudio(e, true);
    qe::InstallNotifications(e, qe::MakeDesktopNotifications("quillory"));
  });
  auto h = std::make_unique<qe::Harness>(o);
  ASSERT_TRUE(windowOk);
  qe::ScriptedPlatform platform;  // store pages are recorded, not opened
  qe::Platform::Bind(&platform);
  qe::Platform::SetTargetFrameRate(0);
  h->store().SetInt("gdpr", 1);          // consent given in an earlier run
  h->store().SetInt("bootup_promo", 2);  // the third start
  ASSERT_TRUE(h->Load("Preloader"));
  auto wait = [&](const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      h->Step(1);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  };
  ASSERT_TRUE(wait([] { return MenuManager::instance && MenuManager::instance->mainMenu && MenuManager::instance->mainMenu->onScene; }, 20));
  MenuManager* mm = MenuManager::instance.get();

  std::string window = qe::windowtest::Shell("DISPLAY=" + display + " xdotool search --name '^quillory$' 2>/dev/null | tail -1");
  window.erase(window.find_last_not_of("\n") + 1);
  ASSERT_FALSE(window.empty()) << "no game window";
  const float ratio = qe::WindowPixelRatio();
  auto click = [&](qe::GameObject* target) {
    ASSERT_NE(target, nullptr);
    qe::Vec2 at;
    ASSERT_TRUE(qe::Ui::ScreenCenter(target, at));
    qe::windowtest::Shell("DISPLAY=" + display + " xdotool mousemove --window " + window + " " +
                          std::to_string(int(at.x / ratio)) + " " + std::to_string(int(at.y / ratio)) + " click 1");
  };

  // The banner over the main menu, drawn with its picture; its close button takes a click.
  auto* boot = qe::FindObjectOfType<CrossPromo_BootUp>(true);
  ASSERT_NE(boot, nullptr);
  ASSERT_TRUE(wait([&] { return boot->crossPromo->activeSelf(); }, 10));
  wait([] { return false; }, 0.5);  // the curtain opens
  int w = 0, hgt = 0;
  auto px = qe::ReadFramePixels(h->engine(), &w, &hgt);
  ASSERT_FALSE(px.empty());
  const uint32_t middle = px[size_t(hgt / 2) * size_t(w) + size_t(w / 2)];
  EXPECT_NEAR(int((middle >> 16) & 0xff), 0xff, 8) << std::hex << middle;  // the banner's orange picture
  EXPECT_NEAR(int((middle >> 8) & 0xff), 0x99, 8) << std::hex << middle;
  qe::WriteScreenshot(h->engine(), std::string(QUILLORY_BINARY_DIR) + "/promo_banner.png");
  click(h->FindAny("Canvas/CrossPromoBootUp/Banner/Close"));
  ASSERT_TRUE(wait([&] { return !boot->crossPromo->activeSelf(); }, 5)) << "the close button did not take the click";

  // The win screen's icon: a click opens the promoted game's store page.
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  ASSERT_NE(win, nullptr);
  GameManager::instance->currentStage = 2;
  win->Show();
  auto* icon = qe::FindObjectOfType<CrossPromo_Icon>(true);
  ASSERT_TRUE(wait([&] { return icon->crossPromo->activeSelf(); }, 10));
  wait([] { return false; }, 1.0);  // the screen's entrance
  qe::WriteScreenshot(h->engine(), std::string(QUILLORY_BINARY_DIR) + "/promo_win.png");
  click(h->FindAny("Canvas/WinMenu/WinPromo/PromoIcon/Icon/Plate"));
  ASSERT_TRUE(wait([&] { return !platform.openedUrls.empty(); }, 5)) << "the icon did not take the click";
  EXPECT_NE(platform.openedUrls.back().find("id=com.studio.a&referrer=utm_source%3Dcross_promo"), std::string::npos);

  // A reminder due 2 s after the window is hidden reaches the notification server.
  LocalNotification* ln = LocalNotification::instance.get();
  ASSERT_NE(ln, nullptr);
  ln->useLocalisation = false;
  ln->notifications = {{2, LocalNotification::TimerMap::Unit(9), "The elephant is waiting", "Come back and wake it", "", ""},
                       {1, LocalNotification::TimerMap::Unit::Day, "Tomorrow", "", "", ""}};
  qe::windowtest::Shell("DISPLAY=" + display + " xdotool windowunmap " + window);
  ASSERT_TRUE(wait([&] { return h->engine().paused(); }, 5)) << "hiding the window did not pause the game";
  const auto hidden = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait([&] { return Lines(received) >= 1; }, 8)) << ReadAll(dir.File("bus.log"));
  const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - hidden).count();
  EXPECT_GT(after, 1.5);
  const std::string got = ReadAll(received);
  EXPECT_NE(got.find("\"summary\": \"The elephant is waiting\""), std::string::npos) << got;
  EXPECT_NE(got.find("\"body\": \"Come back and wake it\""), std::string::npos) << got;

  // Shown again before the next one is due: nothing more arrives.
  qe::windowtest::Shell("DISPLAY=" + display + " xdotool windowmap " + window);
  ASSERT_TRUE(wait([&] { return !h->engine().paused(); }, 5));
  qe::windowtest::Shell("DISPLAY=" + display + " xdotool windowunmap " + window);
  ASSERT_TRUE(wait([&] { return h->engine().paused(); }, 5));
  wait([] { return false; }, 0.5);
  qe::windowtest::Shell("DISPLAY=" + display + " xdotool windowmap " + window);
  ASSERT_TRUE(wait([&] { return !h->engine().paused(); }, 5));
  wait([] { return false; }, 2.5);
  EXPECT_EQ(Lines(received), 1) << ReadAll(received);

  h.reset();
  qe::Platform::Bind(nullptr);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace

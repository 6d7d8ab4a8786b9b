// A reminder delivered while the game's window is hidden: the game under Xvfb on a private
// session bus with a notification service of the test's own; hiding the window (xdotool
// windowunmap: no window manager here, so no minimise) pauses the game, which schedules its
// reminders, and the one due in 2 s reaches the service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/store/KeyValueStore.h"
#include "support/LinkedAssets.h"
#include "support/NotificationServer.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

namespace {

using namespace std::chrono_literals;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

// Runs the built game as a child process on a bus, a notification server and a display that belong
// to this test alone, then judges it by what the server has seen and by whether the process still
// runs. The JSON replaces the reminder prefab, and it and the save store are written before the
// child starts. The window is then found, left in front, unmapped, and mapped again once the
// reminder has been polled for.
constexpr const char* kReminders = R"({
  "format": 1,
  "root": {
    "id": "root",
    "name": "LocalNotification",
    "components": [
      {
        "type": "LocalNotification",
        "notifications": [
          {"time": 2, "unit": 9, "title": "Wake the elephant", "descriptions": "Due two seconds after leaving"},
          {"time": 1, "unit": 1, "title": "Tomorrow", "descriptions": "dropped when the game comes back"}
        ],
        "useLocalisation": false
      }
    ]
  }
}
)";

TEST(ReminderWindow, AReminderDueInTwoSecondsReachesTheDesktopWhileTheWindowIsHidden) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(InPath("dbus-daemon")) << "dbus is missing (scripts/setup installs it)";
  test_support::LinkedAssets assets("quillory-reminder-assets");
  assets.Write("prefabs/menu/LocalNotification.json", kReminders);
  const test_support::TempFolder dir("quillory-reminder-window");
  const std::string save = dir.path() + "/save";
  {
    // The inner scope drops this handle on the store before the game opens the same folder.
    auto store = qe::OpenSqliteStore(save);
    store->SetInt("gdpr", 1);  // consent answered
    store->Save();
  }
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  test_support::NotificationServer server(bus.address());
  ASSERT_TRUE(server.ready());
  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = "DISPLAY=" + xvfb.display();
  // Declared after the bus, the server and the display, so it is destroyed before them.
  qe::windowtest::Child game({std::string(QUILLORY_BINARY_DIR) + "/quillory", "--assets", assets.path(), "--save-dir", save,
                              "--window", "1280x720"},
                             {disp, "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "SDL_AUDIODRIVER=dummy",
                              "ASAN_OPTIONS=detect_leaks=0"},
                             dir.path() + "/game.log");
  ASSERT_TRUE(game.running());
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    window = Shell(disp + " xdotool search --name '^quillory$' 2>/dev/null | head -1");
  }
  ASSERT_FALSE(window.empty()) << "no game window";
  // The newline would cut the later shell commands short: in "123\n" the last other character is
  // at 2, so erase(3) leaves "123".
  window.erase(window.find_last_not_of("\n") + 1);
  // As long as the reminder's own delay, so one scheduled at launch would have time to fall due.
  std::this_thread::sleep_for(2000ms);
  EXPECT_TRUE(server.seen().empty()) << "nothing while the game is in front";
  Shell(disp + " xdotool windowunmap " + window);
  bool delivered = false;
  for (int i = 0; i < 80 && !delivered; ++i) {
    std::this_thread::sleep_for(100ms);
    // The server's list is read afresh up to 80 times, 100 ms apart, which leaves at least 8 s for
    // a 2 s reminder.
    for (const std::string& s : server.seen()) delivered |= s == "Wake the elephant|Due two seconds after leaving";
  }
  EXPECT_TRUE(delivered) << Shell("cat '" + dir.path() + "/game.log'");
  Shell(disp + " xdotool windowmap " + window);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(game.running()) << Shell("cat '" + dir.path() + "/game.log'");
  // An empty list passes this loop; the delivered check above is what shows that the server was
  // receiving.
  for (const std::string& s : server.seen()) EXPECT_EQ(s.find("Tomorrow"), std::string::npos);
}

}  // namespace

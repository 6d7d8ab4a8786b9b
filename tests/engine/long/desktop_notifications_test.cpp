// Desktop reminders reach the session bus at their moment, and a cancelled or pending one never
// does: a private bus, watched by dbus-monitor for calls to the notification service.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/platform/Notifications.h"
#include "support/NotificationServer.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

namespace {

using namespace std::chrono_literals;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DesktopNotifications, ADueReminderReachesTheBusAndACancelledOneNever) {
  if (!InPath("dbus-daemon") || !InPath("dbus-monitor")) GTEST_SKIP() << "no D-Bus tools (scripts/setup installs dbus)";
  const test_support::TempFolder dir("quillory-notify");
  // address on the first line, pid on the second
  const std::string out = Shell("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile 2>/dev/null");
  std::istringstream lines(out);
  std::string address, pid;
  std::getline(lines, address);
  std::getline(lines, pid);
  ASSERT_FALSE(address.empty()) << out;
  const std::string log = dir.File("monitor.log");
  const std::string monitorPid = Shell("dbus-monitor --address '" + address +
                                       "' \"interface='org.freedesktop.Notifications'\" > '" + log +
                                       "' 2>/dev/null & echo $!");
  std::this_thread::sleep_for(300ms);
  test_support::NotificationServer server(address);
  ASSERT_TRUE(server.ready());
  const char* old = getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = old ? old : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  {
    qe::DesktopNotifications center;
    center.Schedule(0.3, "Come back soon", "The elephant sleeps");
    center.Schedule(30, "Much later", "never shown: the game comes back first");
    std::this_thread::sleep_for(1500ms);
    center.CancelAll();
    center.Schedule(0.2, "Cancelled", "never shown");
    center.CancelAll();
    std::this_thread::sleep_for(600ms);
    center.Schedule(20, "Left at quit", "dropped with the game");
  }
  std::this_thread::sleep_for(300ms);
  if (saved.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  else setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  const std::string seen = Read(log);
  Shell("kill " + monitorPid + " " + pid + " 2>/dev/null");
  EXPECT_NE(seen.find("Come back soon"), std::string::npos) << seen;
  EXPECT_NE(seen.find("The elephant sleeps"), std::string::npos);
  EXPECT_EQ(server.seen(), std::vector<std::string>{"Come back soon|The elephant sleeps"});
  EXPECT_EQ(seen.find("Much later"), std::string::npos);
  EXPECT_EQ(seen.find("Cancelled"), std::string::npos);
  EXPECT_EQ(seen.find("Left at quit"), std::string::npos);
}

}  // namespace

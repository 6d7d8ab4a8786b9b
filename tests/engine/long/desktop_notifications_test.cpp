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

#include <gio/gio.h>

#include <mutex>
#include <vector>

#include "engine/platform/Notifications.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

namespace {

using namespace std::chrono_literals;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

// Checks that a due reminder leaves the process as a Notify call on a private D-Bus session, and
// that cancelled or still pending ones do not. There are two witnesses: dbus-monitor logs the
// traffic to a file that Read loads afterwards, while TestServer owns the notification name and
// records each title and body. The order matters: bus, monitor, server, then
// DBUS_SESSION_BUS_ADDRESS, and only then the object that schedules reminders. The server answers
// on its own thread, so its record is shared under a mutex.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A notification service of our own on the private bus: it answers what a client asks first and
// keeps every Notify's title and body.
class TestServer {
 public:
  // The thread starts in the body, not the initialiser list, because thread_ is declared before
  // loop_, ready_ and mutex_, which Run uses. The wait is at most about 100 x 20 ms = 2 s; on
  // failure it simply ends, so the caller must check ready().
  explicit TestServer(const std::string& address) : address_(address) {
    thread_ = std::thread([this] { Run(); });
    for (int i = 0; i < 100 && !ready_; ++i) std::this_thread::sleep_for(20ms);
  }
  // Quitting the loop lets Run fall through to its cleanup, and the join keeps the members alive
  // until it is done. Without a connection loop_ stays null and the thread ends by itself.
  ~TestServer() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool ready() const { return ready_; }
  // Returns a copy made under the lock, since Call appends from the server thread.
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // Static because GDBus takes a plain function pointer; self is the `this` given at registration.
  // Each branch replies, so a client waiting on a call is not left hanging.
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                   GDBusMethodInvocation* call, gpointer self) {
    auto* s = static_cast<TestServer*>(self);
    const std::string m = method;
    if (m == "GetServerInformation") {
      g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "test", "quillory", "1", "1.2"));
    } else if (m == "GetCapabilities") {
      const gchar* caps[] = {"body", nullptr};
      g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else if (m == "Notify") {
      const gchar *app, *icon, *summary, *body;
      guint32 replaces;
      // "&s" borrows the text from params, which the invocation owns. The strings must be copied
      // into seen_ before the reply, because replying gives the invocation away.
      g_variant_get_child(params, 0, "&s", &app);
      g_variant_get_child(params, 1, "u", &replaces);
      g_variant_get_child(params, 2, "&s", &icon);
      g_variant_get_child(params, 3, "&s", &summary);
      g_variant_get_child(params, 4, "&s", &body);
      {
        std::lock_guard lock(s->mutex_);
        s->seen_.push_back(std::string(summary) + "|" + body);
      }
      // The id is the count after the append, so the first notification gets 1 and none gets 0.
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", guint32(s->seen_.size())));
    } else {
      g_dbus_method_invocation_return_value(call, nullptr);
    }
  }
  void Run() {
    GMainContext* ctx = g_main_context_new();
    // Must come before the connection and the registration: GDBus delivers method calls to the
    // context that is the thread's default when the object is registered, and loop_ runs this same
    // one.
    g_main_context_push_thread_default(ctx);
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (c) {
      // GDBus checks incoming calls against these signatures. The order of Notify's arguments
      // gives the indexes used in Call: 3 is the title and 4 the body.
      static const char* kXml =
          "<node><interface name='org.freedesktop.Notifications'>"
          "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
          "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
          "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
          "<arg type='u' direction='out'/></method>"
          "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
          "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
          "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
          "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
          "</interface></node>";
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
      static const GDBusInterfaceVTable vtable = {Call, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a client that finds the name
      // owned also finds the object behind it.
      g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (r) g_variant_unref(r);
      loop_ = g_main_loop_new(ctx, FALSE);
      // Set after loop_, so once the constructor sees true the destructor has a loop to quit. A
      // null reply, from an error or the 2000 ms timeout, leaves it false.
      ready_ = r != nullptr;
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_dbus_node_info_unref(info);
      g_object_unref(c);
    }
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
  }
  std::string address_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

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
  // Gives the monitor time to attach; calls made before that would be absent from its log.
  std::this_thread::sleep_for(300ms);
  TestServer server(address);
  ASSERT_TRUE(server.ready());
  const char* old = getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied at once, because the setenv below may invalidate the pointer from getenv.
  const std::string saved = old ? old : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  {
    qe::DesktopNotifications center;
    // Due at 0.3 s, well inside the 1.5 s sleep, while the 30 s one is still pending when
    // CancelAll runs.
    center.Schedule(0.3, "Come back soon", "The elephant sleeps");
    center.Schedule(30, "Much later", "never shown: the game comes back first");
    std::this_thread::sleep_for(1500ms);
    center.CancelAll();
    center.Schedule(0.2, "Cancelled", "never shown");
    center.CancelAll();
    // Three times the cancelled reminder's 0.2 s delay, so a delivery that slipped through would
    // have shown up by now.
    std::this_thread::sleep_for(600ms);
    center.Schedule(20, "Left at quit", "dropped with the game");
  }
  // Lets late traffic reach the log before it is read and the monitor is killed.
  std::this_thread::sleep_for(300ms);
  if (saved.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  else setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  const std::string seen = Read(log);
  Shell("kill " + monitorPid + " " + pid + " 2>/dev/null");
  EXPECT_NE(seen.find("Come back soon"), std::string::npos) << seen;
  EXPECT_NE(seen.find("The elephant sleeps"), std::string::npos);
  // Comparing the whole list also rules out a second delivery of the same reminder.
  EXPECT_EQ(server.seen(), std::vector<std::string>{"Come back soon|The elephant sleeps"});
  EXPECT_EQ(seen.find("Much later"), std::string::npos);
  EXPECT_EQ(seen.find("Cancelled"), std::string::npos);
  EXPECT_EQ(seen.find("Left at quit"), std::string::npos);
}

}  // namespace

/*
 * Starts a separate dbus-daemon and serves the desktop notification interface on it from a
 * background thread with its own GLib context. The bus is made first, because the server connects
 * to its address. The server's constructor waits for the thread to report ready, and a test should
 * check ready() before it relies on the service. Notify calls are stored on the server's thread
 * and read by the test through seen(), under a mutex.
 */
#pragma once
// A desktop notification service of our own on a private session bus: it answers what a client
// asks first and keeps every Notify's "title|body". Plus a private bus daemon for it.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/WindowTest.h"

namespace test_support {

using namespace std::chrono_literals;

// dbus-daemon on a private address, ended with the object.
class PrivateBus {
 public:
  PrivateBus() {
    // Both values go to standard output, the address on the first line and the process id on the
    // second. The fork lets the command return while the daemon runs on. If it cannot start, both
    // strings stay empty and the destructor has nothing to kill.
    std::istringstream lines(qe::windowtest::Shell("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile 2>/dev/null"));
    std::getline(lines, address_);
    std::getline(lines, pid_);
  }
  ~PrivateBus() {
    if (!pid_.empty()) qe::windowtest::Shell("kill " + pid_ + " 2>/dev/null");
  }
  const std::string& address() const { return address_; }
  const std::string& pid() const { return pid_; }

 private:
  std::string address_, pid_;
};

// A notification service of our own on the private bus: it answers what a client asks first and
// keeps every Notify's title and body.
class NotificationServer {
 public:
  explicit NotificationServer(const std::string& address) : address_(address) {
    thread_ = std::thread([this] { Run(); });
    // Waits up to 100 * 20 ms, about two seconds, then returns either way; ready() tells which it
    // was.
    for (int i = 0; i < 100 && !ready_; ++i) std::this_thread::sleep_for(20ms);
  }
  ~NotificationServer() {
    // Quitting the loop lets g_main_loop_run return, without which the join would wait forever. If
    // the connection failed, Run has no loop and ends by itself.
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool ready() const { return ready_; }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // GDBus takes a plain C callback, so the object comes back through the user data given at
  // registration. It runs on the server's thread.
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                   GDBusMethodInvocation* call, gpointer self) {
    auto* s = static_cast<NotificationServer*>(self);
    const std::string m = method;
    if (m == "GetServerInformation") {
      g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "test", "quillory", "1", "1.2"));
    } else if (m == "GetCapabilities") {
      const gchar* caps[] = {"body", nullptr};
      g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else if (m == "Notify") {
      const gchar *app, *icon, *summary, *body;
      guint32 replaces;
      // "&s" borrows the text from params without a copy, so nothing here is freed, and the
      // strings are copied into seen_ before the call is answered.
      g_variant_get_child(params, 0, "&s", &app);
      g_variant_get_child(params, 1, "u", &replaces);
      g_variant_get_child(params, 2, "&s", &icon);
      g_variant_get_child(params, 3, "&s", &summary);
      g_variant_get_child(params, 4, "&s", &body);
      {
        std::lock_guard lock(s->mutex_);
        s->seen_.push_back(std::string(summary) + "|" + body);
      }
      // The new length serves as the notification id: the first gets 1, and 0 is never given out.
      // A call that asks to replace an earlier notification still adds an entry.
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", guint32(s->seen_.size())));
    } else {
      // Other methods, such as CloseNotification, get an empty reply, so the client does not wait
      // for a timeout.
      g_dbus_method_invocation_return_value(call, nullptr);
    }
  }
  void Run() {
    GMainContext* ctx = g_main_context_new();
    // Must come before the object is registered: GDBus delivers method calls to the context that
    // was the thread's default at registration, and this is the one the loop below runs.
    g_main_context_push_thread_default(ctx);
    // The message bus flag makes GDBus say Hello to the daemon, which a client must do before it
    // can request a name.
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (c) {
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
      g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      // The name is requested after the object is registered, so a client that finds the name also
      // finds the methods.
      GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (r) g_variant_unref(r);
      loop_ = g_main_loop_new(ctx, FALSE);
      // Set after loop_, so once ready() is true the destructor has a loop to quit.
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

}  // namespace test_support

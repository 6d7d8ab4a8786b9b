/*
 * Shows desktop reminders at their due time from one worker thread. Schedule and CancelAll change
 * the list under the mutex and signal the condition variable, which makes the worker choose its
 * next entry afresh. The destructor stops and joins the worker before freeing the state it uses.
 */
#include <libnotify/notify.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"

namespace qe {

struct DesktopNotifications::State {
  struct Due {
    std::chrono::steady_clock::time_point at;
    std::string title, body;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Due> due;  // in scheduling order; the worker picks the earliest
  bool stop = false;
  std::thread worker;

  void Run() {
    std::unique_lock lock(mutex);
    while (!stop) {
      if (due.empty()) {
        wake.wait(lock);
        continue;
      }
      size_t next = 0;
      // The strict comparison lets the entry scheduled first win when two are due at the same
      // time.
      for (size_t i = 1; i < due.size(); ++i)
        if (due[i].at < due[next].at) next = i;
      if (wake.wait_until(lock, due[next].at) == std::cv_status::no_timeout) continue;  // changed: look again
      // The lock was free during the wait, so the list may have shrunk or shifted; index and time
      // are tested again before use.
      if (next >= due.size() || std::chrono::steady_clock::now() < due[next].at) continue;
      Due d = std::move(due[next]);
      due.erase(due.begin() + long(next));
      // The entry is already out of the list, so the service call can run without the lock and
      // Schedule need not wait for it. CancelAll can no longer stop this entry.
      lock.unlock();
      Show(d.title, d.body);
      lock.lock();
    }
  }

  static void Show(const std::string& title, const std::string& body) {
    // Without a session bus libnotify would try to launch one, which would outlive the game.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      Log::Warn("notifications: no session bus; a reminder is dropped");
      return;
    }
    if (!notify_is_initted() && !notify_init("Quillory")) {
      Log::Warn("notifications: no desktop notification service; a reminder is dropped");
      return;
    }
    // Title and body go to the service as data; nothing here is a command line.
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
      Log::Warn(std::string("notifications: ") + (error ? error->message : "the reminder was not shown"));
      if (error) g_error_free(error);
    }
    g_object_unref(G_OBJECT(n));
  }
};

DesktopNotifications::DesktopNotifications() : state_(new State) {
  state_->worker = std::thread([s = state_] { s->Run(); });
}

DesktopNotifications::~DesktopNotifications() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex: otherwise the worker could read stop as false, miss the signal and then
    // wait for good.
    state_->stop = true;
    state_->due.clear();
  }
  state_->wake.notify_all();
  state_->worker.join();
  if (notify_is_initted()) notify_uninit();
  delete state_;
}

void DesktopNotifications::Schedule(double seconds, const std::string& title, const std::string& body) {
  // The negated test refuses NaN as well as negative delays. The upper limit keeps the clock
  // conversion in range: 1e8 seconds is 1e17 nanoseconds, which fits in 64 bits.
  if (!(seconds >= 0) || seconds > 1e8) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->due.push_back({std::chrono::steady_clock::now() +
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(seconds)),
                           title, body});
  }
  state_->wake.notify_all();
}

void DesktopNotifications::CancelAll() {
  {
    std::lock_guard lock(state_->mutex);
    state_->due.clear();
  }
  state_->wake.notify_all();
}

}  // namespace qe

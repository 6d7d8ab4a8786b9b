/*
 * Delivers delayed reminders as desktop notifications from a single worker thread. Callers only
 * add to or clear a pending list under a mutex and signal a condition variable; the worker sleeps
 * until the earliest due time, takes that item out and shows it with the lock released. An engine
 * system owns the facility and publishes it through a plain global pointer, so shutdown joins the
 * worker and unbinds the pointer before the object is destroyed.
 */
#include "engine/platform/Notifications.h"

#include <libnotify/notify.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/LazyLibrary.h"
#include "engine/core/Log.h"

namespace qe {

std::vector<Notification> RecordingNotifications::Pending() const {
  std::vector<Notification> out;
  for (const Entry& e : scheduled)
    if (!e.cancelled) out.push_back(e.n);
  return out;
}

namespace {

// libnotify is opened by the first reminder shown; the calls below reach these pointers.
#define QE_NOTIFY_FUNCTIONS(X)                                                                       \
  X(notify_init) X(notify_uninit) X(notify_notification_new) X(notify_notification_set_app_name)    \
  X(notify_notification_set_category) X(notify_notification_show) X(g_error_free) X(g_object_unref)
QE_NOTIFY_FUNCTIONS(QE_LAZY_DECLARE)
LazyLibrary notifyLibrary("libnotify.so.4", [](LazyLibrary& lib) { QE_NOTIFY_FUNCTIONS(QE_LAZY_BIND) });

// Reminders wait on a thread of their own; each is shown on the session bus at its moment.
class DesktopNotifications : public NotificationFacility {
 public:
  explicit DesktopNotifications(std::string appName) : appName_(std::move(appName)) {
    thread_ = std::thread([this] { Run(); });
  }
  // Destroying a std::thread that is still joinable ends the process, so the worker is joined here
  // even when nobody called Shutdown.
  ~DesktopNotifications() override { Shutdown(); }

  void Schedule(const Notification& n) override {
    std::lock_guard<std::mutex> lock(m_);
    // A negative delay counts as zero, so the reminder is due at once.
    const auto delay = std::chrono::duration<double>(n.delaySeconds < 0 ? 0 : n.delaySeconds);
    // Past a few years a wait point overflows; nobody waits that long anyway.
    if (delay > std::chrono::hours(24 * 365 * 5)) return;
    pending_.push_back({Clock::now() + std::chrono::duration_cast<Clock::duration>(delay), n});
    cv_.notify_all();
  }

  void CancelAll() override {
    std::lock_guard<std::mutex> lock(m_);
    pending_.clear();
    cv_.notify_all();
  }

  void Shutdown() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (stop_) return;
      stop_ = true;
      pending_.clear();
      cv_.notify_all();
    }
    // Joined with the mutex released: the worker must take it again to wake from its wait and see
    // stop_.
    if (thread_.joinable()) thread_.join();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    Clock::time_point due;
    Notification n;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
      if (pending_.empty()) {
        cv_.wait(lock);
        continue;
      }
      size_t next = 0;
      for (size_t i = 1; i < pending_.size(); ++i)
        if (pending_[i].due < pending_[next].due) next = i;
      // Copied out of the vector, because the wait releases the lock and Schedule may then
      // reallocate pending_.
      const Clock::time_point due = pending_[next].due;
      if (Clock::now() < due) {
        // With a reminder 60 s away, scheduling one for 5 s wakes this wait, and the new scan
        // picks the nearer one.
        cv_.wait_until(lock, due);
        continue;  // something may have changed: look again
      }
      // Taken out before unlocking, since the list may change meanwhile. Showing without the lock
      // keeps a slow bus call from blocking Schedule; a CancelAll that arrives now no longer stops
      // this one.
      Notification n = std::move(pending_[next].n);
      pending_.erase(pending_.begin() + long(next));
      lock.unlock();
      Show(n);
      lock.lock();
    }
    if (inited_) notify_uninit();
  }

  // On this thread only: libnotify is set up and used here alone.
  void Show(const Notification& n) {
    // Set up at the first reminder due; on failure inited_ stays false, so this reminder is
    // dropped and the next one tries again.
    if (!inited_) {
      if (!notifyLibrary.Ready()) return;
      if (!notify_init(appName_.c_str())) {
        Log::Error("notifications: no notification service on the session bus");
        return;
      }
      inited_ = true;
    }
    NotifyNotification* note = notify_notification_new(n.title.c_str(), n.body.c_str(), nullptr);
    notify_notification_set_app_name(note, appName_.c_str());
    notify_notification_set_category(note, "reminder");
    GError* err = nullptr;
    if (!notify_notification_show(note, &err)) {
      Log::Error(std::string("notifications: ") + (err ? err->message : "not shown"));
      if (err) g_error_free(err);
    }
    g_object_unref(note);
  }

  std::string appName_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Item> pending_;
  bool stop_ = false;
  bool inited_ = false;  // touched by the worker only
  std::thread thread_;
};

RecordingNotifications& Fallback() {
  static RecordingNotifications r;
  return r;
}
NotificationFacility* g_bound = nullptr;

}  // namespace

class NotificationSystem : public System {
 public:
  explicit NotificationSystem(std::unique_ptr<NotificationFacility> f) : facility_(std::move(f)) {
    Notifications::Bind(facility_.get());
  }
  ~NotificationSystem() override { OnShutdown(); }
  void OnShutdown() override {
    if (!facility_) return;
    facility_->Shutdown();
    // Unbinds only its own facility, so one bound later by somebody else stays in use.
    if (&Notifications::Get() == facility_.get()) Notifications::Bind(nullptr);
    facility_.reset();
  }

 private:
  std::unique_ptr<NotificationFacility> facility_;
};

void InstallNotifications(Engine& engine, std::unique_ptr<NotificationFacility> facility) {
  // The first facility installed wins; a later one is destroyed, and a null one leaves the binding
  // as it was.
  if (engine.GetSystem<NotificationSystem>() || !facility) return;
  engine.AddSystem(std::make_unique<NotificationSystem>(std::move(facility)));
}

std::unique_ptr<NotificationFacility> MakeDesktopNotifications(std::string appName) {
  return std::make_unique<DesktopNotifications>(std::move(appName));
}

namespace Notifications {
NotificationFacility& Get() { return g_bound ? *g_bound : Fallback(); }
void Bind(NotificationFacility* facility) { g_bound = facility; }
}  // namespace Notifications

}  // namespace qe

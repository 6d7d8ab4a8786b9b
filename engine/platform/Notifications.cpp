#include "engine/platform/Notifications.h"

#include <libnotify/notify.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qe {

namespace {

// Reminders wait on a thread of their own; each is shown on the session bus at its moment.
class DesktopNotifications : public NotificationCenter {
 public:
  explicit DesktopNotifications(std::string appName) : appName_(std::move(appName)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~DesktopNotifications() override { Shutdown(); }

  void Schedule(double seconds, const std::string& title, const std::string& body) override {
    const auto delay = std::chrono::duration<double>(seconds < 0 ? 0 : seconds);
    // Past a few years a wait point overflows; nobody waits that long anyway.
    if (!(delay < std::chrono::hours(24 * 365 * 5))) return;
    std::lock_guard<std::mutex> lock(m_);
    pending_.push_back({Clock::now() + std::chrono::duration_cast<Clock::duration>(delay), title, body});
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
    if (thread_.joinable()) thread_.join();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    Clock::time_point due;
    std::string title, body;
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
      const Clock::time_point due = pending_[next].due;
      if (Clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;  // a cancel or a sooner one may have come: look again
      }
      Item item = std::move(pending_[next]);
      pending_.erase(pending_.begin() + long(next));
      lock.unlock();
      Show(item);
      lock.lock();
    }
    lock.unlock();
    if (inited_) notify_uninit();
  }

  // On this thread only: libnotify is set up and used here alone.
  void Show(const Item& item) {
    if (!inited_) {
      if (!notify_init(appName_.c_str())) {
        Log::Error("notifications: no notification service on the session bus");
        return;
      }
      inited_ = true;
    }
    NotifyNotification* note = notify_notification_new(item.title.c_str(), item.body.c_str(), appName_.c_str());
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

class NotificationSystem : public System {
 public:
  explicit NotificationSystem(std::unique_ptr<NotificationCenter> c) : center_(std::move(c)) {
    Notifications::Bind(center_.get());
  }
  ~NotificationSystem() override { OnShutdown(); }
  void OnShutdown() override {
    if (!center_) return;
    center_->Shutdown();
    if (&Notifications::Get() == center_.get()) Notifications::Bind(nullptr);
    center_.reset();
  }

 private:
  std::unique_ptr<NotificationCenter> center_;
};

RecordingNotifications& StandIn() {
  static RecordingNotifications r;
  return r;
}
NotificationCenter* bound = nullptr;

}  // namespace

std::unique_ptr<NotificationCenter> MakeDesktopNotifications(std::string appName) {
  return std::make_unique<DesktopNotifications>(std::move(appName));
}

void InstallNotifications(Engine& engine, std::unique_ptr<NotificationCenter> center) {
  if (engine.GetSystem<NotificationSystem>() || !center) return;
  engine.AddSystem(std::make_unique<NotificationSystem>(std::move(center)));
}

namespace Notifications {
NotificationCenter& Get() { return bound ? *bound : StandIn(); }
void Bind(NotificationCenter* center) { bound = center; }
}  // namespace Notifications

}  // namespace qe

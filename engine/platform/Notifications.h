#pragma once
// Local reminders: the game schedules titled notices after a delay while it goes to the
// background and cancels them all when it comes back. Titles and bodies are plain data handed
// to the facility, never through a shell. Unbound, a recording facility stands in (nothing
// leaves the process); tests read what was asked.
#include <string>
#include <vector>

namespace qe {

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  virtual void Schedule(double seconds, const std::string& title, const std::string& body) = 0;
  virtual void CancelAll() = 0;
};

class RecordingNotifications : public NotificationCenter {
 public:
  struct Pending {
    double seconds;
    std::string title, body;
  };
  std::vector<Pending> pending;
  int cancels = 0;

  void Schedule(double seconds, const std::string& title, const std::string& body) override {
    pending.push_back({seconds, title, body});
  }
  void CancelAll() override {
    pending.clear();
    ++cancels;
  }
};

// The desktop: each reminder shows as a desktop notification (libnotify over the session bus)
// at its moment, from a worker thread; CancelAll and the destructor drop whatever is still to
// come, so nothing outlives the game. Without a session bus a reminder is one log line.
class DesktopNotifications : public NotificationCenter {
 public:
  DesktopNotifications();
  ~DesktopNotifications() override;
  void Schedule(double seconds, const std::string& title, const std::string& body) override;
  void CancelAll() override;

 private:
  struct State;
  State* state_;
};

namespace Notifications {
NotificationCenter& Get();
void Bind(NotificationCenter* center);  // nullptr restores the recording stand-in
}  // namespace Notifications

}  // namespace qe

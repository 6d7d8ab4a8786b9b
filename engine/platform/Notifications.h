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

namespace Notifications {
NotificationCenter& Get();
void Bind(NotificationCenter* center);  // nullptr restores the recording stand-in
}  // namespace Notifications

}  // namespace qe

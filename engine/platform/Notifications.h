#pragma once
// Local reminders: the game schedules titled notices after a delay while it goes to the
// background and cancels them all when it comes back. Titles and bodies are plain data handed
// to the facility, never through a shell. Unbound, a recording facility stands in (nothing
// leaves the process); tests read what was asked.
//
// The desktop facility shows each reminder whose moment comes while the game is minimised as a
// desktop notification (libnotify over the session bus), from a thread of its own: the frame
// loop may sleep while the window is hidden. Pending reminders die with the game: a desktop
// game leaves nothing running after it quits.
//
//   qe::InstallNotifications(engine, qe::MakeDesktopNotifications("quillory"));
//   qe::Notifications::Get().Schedule(86400, title, body);
#include <memory>
#include <string>
#include <vector>

namespace qe {

class Engine;

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  virtual void Schedule(double seconds, const std::string& title, const std::string& body) = 0;
  virtual void CancelAll() = 0;
  // Stops any delivery thread and drops whatever is pending (quit).
  virtual void Shutdown() {}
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

// libnotify on the session bus, shown under the application's name and icon. A missing bus or
// server costs one log line at the first reminder due.
std::unique_ptr<NotificationCenter> MakeDesktopNotifications(std::string appName);

// Binds the facility for the engine's life; at shutdown whatever is pending is dropped.
void InstallNotifications(Engine& engine, std::unique_ptr<NotificationCenter> center);

namespace Notifications {
NotificationCenter& Get();
void Bind(NotificationCenter* center);  // nullptr restores the recording stand-in
}  // namespace Notifications

}  // namespace qe

#pragma once
// Local reminders: a title and a body shown to the player after a delay, while the game is in
// the background. Nothing goes over the network.
//
//   qe::Notifications::Get().Schedule({.delaySeconds = 86400, .title = t, .body = b});
//   qe::Notifications::Get().CancelAll();
//
// The desktop facility shows each reminder whose moment comes while the game is minimised as a
// desktop notification (libnotify over the session bus), from a thread of its own: the frame
// loop may be asleep while the window is hidden. Titles and bodies go to the bus as data, never
// through a shell. Pending reminders die with the game: a desktop game leaves nothing running
// after it quits. Unbound, a recording facility stands in (tests read what was asked).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace qe {

struct Notification {
  double delaySeconds = 0;
  std::string title;
  std::string body;
  std::string icon;       // the application's icon (a sprite name), "" for none
  std::string smallIcon;  // the facility's small icon style
  Color smallIconColor;
};

class NotificationFacility {
 public:
  virtual ~NotificationFacility() = default;
  virtual void Schedule(const Notification& n) = 0;
  virtual void CancelAll() = 0;
  // Stops the delivery thread and drops whatever is pending (quit).
  virtual void Shutdown() {}
};

// Remembers every request; delivers nothing.
class RecordingNotifications : public NotificationFacility {
 public:
  struct Entry {
    Notification n;
    bool cancelled = false;
  };
  std::vector<Entry> scheduled;  // in the order asked
  int cancelAllCalls = 0;

  void Schedule(const Notification& n) override { scheduled.push_back({n, false}); }
  void CancelAll() override {
    ++cancelAllCalls;
    for (Entry& e : scheduled) e.cancelled = true;
  }
  // The requests not cancelled yet.
  std::vector<Notification> Pending() const;
};

// libnotify on the session bus; a missing bus or server costs one log line at the first reminder.
std::unique_ptr<NotificationFacility> MakeDesktopNotifications(std::string appName);

class Engine;
// Binds the facility for the engine's life; at shutdown whatever is pending is dropped.
void InstallNotifications(Engine& engine, std::unique_ptr<NotificationFacility> facility);

namespace Notifications {
// The facility in use; unbound, a RecordingNotifications.
NotificationFacility& Get();
void Bind(NotificationFacility* facility);  // nullptr restores the default
}  // namespace Notifications

}  // namespace qe

#include "engine/platform/Notifications.h"

namespace qe::Notifications {

namespace {
RecordingNotifications& StandIn() {
  static RecordingNotifications r;
  return r;
}
NotificationCenter* bound = nullptr;
}  // namespace

NotificationCenter& Get() { return bound ? *bound : StandIn(); }
void Bind(NotificationCenter* center) { bound = center; }

}  // namespace qe::Notifications

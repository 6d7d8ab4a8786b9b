#pragma once
// Reminders to come back: on every trip to the background, fixed reminders after their delays,
// one per running reward timer at the moment it runs out, and one for the daily puzzle when it
// becomes available; all of them are cancelled on return.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"

class LocalNotification : public qe::Component {
 public:
  struct TimerMap {
    enum class Unit : int32_t { Hour = 0, Day = 1, Week = 2 };
    struct TimerEntry {
      int32_t time = 0;
      Unit unit = Unit::Hour;
      std::string title, descriptions, title_ID_localised, descriptions_ID_localised;
      static void Describe(qe::StructReflect<TimerEntry> r);
    };
    struct CustomTimer {
      std::string timer, title, descriptions, title_ID_localised, descriptions_ID_localised;
      static void Describe(qe::StructReflect<CustomTimer> r);
    };
  };

  static qe::Ref<LocalNotification> instance;

  bool useLocalisation = false;
  std::vector<TimerMap::TimerEntry> notifications;
  std::vector<TimerMap::CustomTimer> timerNotifications;

  void Awake() override;
  void OnApplicationPause(bool paused) override;

  void ScheduleNotification(double seconds, std::string title, std::string description);
  void SetNotification();
  void CancelAllNotification();
  void RegisterForNotif() {}
  void UnRegisterForNotif() {}
  void OpenByNotification() {}
  void ResetAppBadgeIcon() {}

  static double DelaySeconds(int32_t time, TimerMap::Unit unit);
  static void Describe(qe::Reflect<LocalNotification> r);

 private:
  std::string Text(const std::string& literal, const std::string& key) const;
};

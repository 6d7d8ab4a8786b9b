#pragma once
// Reminders to come back: scheduled whenever the game goes to the background (fixed delays,
// the reward timers' moments, the daily puzzle's), all cancelled when it comes back.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class LocalNotification : public qe::Component {
 public:
  struct TimerMap {
    enum class Unit : int32_t { Hour = 0, Day = 1, Week = 2 };
    struct TimerEntry {
      int32_t time = 0;
      Unit unit = Unit::Hour;
      std::string title;
      std::string descriptions;
      std::string title_ID_localised;
      std::string descriptions_ID_localised;
      static void Describe(qe::StructReflect<TimerEntry> r);
    };
    struct CustomTimer {
      std::string timer;
      std::string title;
      std::string descriptions;
      std::string title_ID_localised;
      std::string descriptions_ID_localised;
      static void Describe(qe::StructReflect<CustomTimer> r);
    };
  };
  using TimerEntry = TimerMap::TimerEntry;
  using CustomTimer = TimerMap::CustomTimer;
  using Unit = TimerMap::Unit;

  static qe::Ref<LocalNotification> instance;

  bool useLocalisation = false;
  std::vector<TimerEntry> notifications;
  std::vector<CustomTimer> timerNotifications;
  qe::Ref<qe::Text> textEnergy;

  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  void ScheduleNotification(double seconds, std::string title, std::string description);
  void SetNotification();
  void CancelAllNotification();
  void RegisterForNotif() {}
  void UnRegisterForNotif() {}
  void OpenByNotification() {}
  void ResetAppBadgeIcon() {}

  // Delay in seconds of a fixed entry.
  static double DelaySeconds(int32_t time, Unit unit);

  static void Describe(qe::Reflect<LocalNotification> r);
};

#include "game/services/LocalNotification.h"

#include "engine/platform/Notifications.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/progress/TimerManager.h"

qe::Ref<LocalNotification> LocalNotification::instance;

void LocalNotification::TimerMap::TimerEntry::Describe(qe::StructReflect<TimerEntry> r) {
  QE_FIELD(r, time);
  QE_FIELD(r, unit);
  QE_FIELD(r, title);
  QE_FIELD(r, descriptions);
  QE_FIELD(r, title_ID_localised);
  QE_FIELD(r, descriptions_ID_localised);
}

void LocalNotification::TimerMap::CustomTimer::Describe(qe::StructReflect<CustomTimer> r) {
  QE_FIELD(r, timer);
  QE_FIELD(r, title);
  QE_FIELD(r, descriptions);
  QE_FIELD(r, title_ID_localised);
  QE_FIELD(r, descriptions_ID_localised);
}

void LocalNotification::Awake() { instance = this; }

void LocalNotification::OnApplicationPause(bool paused) {
  CancelAllNotification();
  if (paused) SetNotification();
}

double LocalNotification::DelaySeconds(int32_t time, TimerMap::Unit unit) {
  switch (unit) {
    case TimerMap::Unit::Hour: return double(time) * 3600;
    case TimerMap::Unit::Day: return double(time) * 86400;
    case TimerMap::Unit::Week: return double(time) * 604800;
  }
  return double(time);
}

std::string LocalNotification::Text(const std::string& literal, const std::string& key) const {
  return useLocalisation ? LocalisationManager::GetValue(key) : literal;
}

void LocalNotification::ScheduleNotification(double seconds, std::string title, std::string description) {
  qe::Notifications::Get().Schedule(seconds, title, description);
}

void LocalNotification::SetNotification() {
  for (const auto& n : notifications)
    ScheduleNotification(DelaySeconds(n.time, n.unit), Text(n.title, n.title_ID_localised),
                         Text(n.descriptions, n.descriptions_ID_localised));
  for (const auto& t : timerNotifications) {
    const double left = double(Progress::GetTimer(t.timer).count()) / 1e6;
    if (left > 0)
      ScheduleNotification(left, Text(t.title, t.title_ID_localised), Text(t.descriptions, t.descriptions_ID_localised));
  }
  TimerManager* tm = TimerManager::instance.get();
  if (!tm || tm->GetTimer("DailyPuzzle")) return;
  const int32_t seconds = tm->GetTimeInSeconds("DailyPuzzle");
  if (seconds > 0)
    ScheduleNotification(seconds, LocalisationManager::GetValue("notification_title_2"),
                         LocalisationManager::GetValue("notification_description_2"));
}

void LocalNotification::CancelAllNotification() { qe::Notifications::Get().CancelAll(); }

void LocalNotification::Describe(qe::Reflect<LocalNotification> r) {
  r.Static(&LocalNotification::instance);
  QE_FIELD(r, useLocalisation);
  QE_FIELD(r, notifications);
  QE_FIELD(r, timerNotifications);
  QE_METHOD(r, SetNotification);
  QE_METHOD(r, CancelAllNotification);
  QE_METHOD(r, RegisterForNotif);
  QE_METHOD(r, UnRegisterForNotif);
  QE_METHOD(r, OpenByNotification);
  QE_METHOD(r, ResetAppBadgeIcon);
}

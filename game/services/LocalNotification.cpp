/*
 * Turns three sources into platform notifications: the fixed entries, the reward timers still
 * running and the daily puzzle countdown. SetNotification walks them in that order and passes each
 * to ScheduleNotification as a delay in seconds. The delays count from the moment of the call, so
 * the set is cancelled and built again at each pause instead of being kept.
 */
#include "game/services/LocalNotification.h"

#include "engine/core/GameObject.h"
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

void LocalNotification::OnDestroy() {
  // A newer component may have taken over instance in its Awake and must keep it when the older
  // one goes.
  if (instance.get() == this) instance = nullptr;
}

void LocalNotification::OnApplicationPause(bool paused) {
  // Cancelling comes first in both directions, so two pauses in a row do not leave doubled
  // reminders.
  CancelAllNotification();
  if (paused) SetNotification();
}

// The cast comes before the multiplication so that large values cannot overflow int32_t: 4000
// weeks are 2,419,200,000 seconds. A unit outside the three returns time unchanged, as seconds.
double LocalNotification::DelaySeconds(int32_t time, Unit unit) {
  switch (unit) {
    case Unit::Hour: return double(time) * 3600;
    case Unit::Day: return double(time) * 86400;
    case Unit::Week: return double(time) * 604800;
  }
  return double(time);
}

void LocalNotification::ScheduleNotification(double seconds, std::string title, std::string description) {
  qe::Notification n;
  n.delaySeconds = seconds;
  n.title = std::move(title);
  n.body = std::move(description);
  n.icon = "app_icon";
  n.smallIcon = "icon_event";
  n.smallIconColor = qe::Color{0, 0.6f, 1, 0};
  qe::Notifications::Get().Schedule(n);
}

void LocalNotification::SetNotification() {
  for (const TimerEntry& e : notifications) {
    const double delay = DelaySeconds(e.time, e.unit);
    if (useLocalisation)
      ScheduleNotification(delay, LocalisationManager::GetValue(e.title_ID_localised),
                           LocalisationManager::GetValue(e.descriptions_ID_localised));
    else
      ScheduleNotification(delay, e.title, e.descriptions);
  }
  for (const CustomTimer& t : timerNotifications) {
    if (t.timer.empty()) continue;
    // The count is taken as microseconds: 90,000,000 gives 90 seconds. A timer with nothing left
    // gets no reminder.
    const double left = double(Progress::GetTimer(t.timer).count()) / 1e6;
    if (left <= 0) continue;
    if (useLocalisation)
      ScheduleNotification(left, LocalisationManager::GetValue(t.title_ID_localised),
                           LocalisationManager::GetValue(t.descriptions_ID_localised));
    else
      ScheduleNotification(left, t.title, t.descriptions);
  }
  // The returns below end the whole method, so a new source of reminders has to go above this
  // step. The text here is looked up by key whatever useLocalisation says.
  TimerManager* tm = TimerManager::instance.get();
  if (!tm || tm->GetTimer("DailyPuzzle")) return;
  const int32_t seconds = tm->GetTimeInSeconds("DailyPuzzle");
  // A countdown that has run out (negative) is not a reminder for later either.
  if (seconds <= 0) return;
  ScheduleNotification(double(seconds), LocalisationManager::GetValue("notification_title_2"),
                       LocalisationManager::GetValue("notification_description_2"));
}

void LocalNotification::CancelAllNotification() { qe::Notifications::Get().CancelAll(); }

void LocalNotification::Describe(qe::Reflect<LocalNotification> r) {
  r.Static(&instance);
  QE_FIELD(r, useLocalisation);
  QE_FIELD(r, notifications);
  QE_FIELD(r, timerNotifications);
  QE_FIELD(r, textEnergy);
  QE_METHOD(r, SetNotification);
  QE_METHOD(r, CancelAllNotification);
  QE_METHOD(r, RegisterForNotif);
  QE_METHOD(r, UnRegisterForNotif);
  QE_METHOD(r, OpenByNotification);
  QE_METHOD(r, ResetAppBadgeIcon);
}

#include "game/progress/TimerManager.h"

#include <charconv>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/WallClock.h"
#include "game/progress/Progress.h"

qe::Ref<TimerManager> TimerManager::instance;

namespace {

constexpr std::string_view kFinishedKey = "timer_isFinished";

std::string StoreKey(std::string_view name) { return std::string("timer_").append(name); }

int64_t LengthMicros(const TimerManager::Timer& t) {
  int64_t unit = 1'000'000;
  switch (t.unit) {
    case TimerManager::Unit::Day: unit = 86'400'000'000LL; break;
    case TimerManager::Unit::Hour: unit = 3'600'000'000LL; break;
    case TimerManager::Unit::Minite: unit = 60'000'000LL; break;
    default: break;  // Second, and any value a scene put out of range
  }
  return int64_t(t.time) * unit;
}

}  // namespace

void TimerManager::TimerMap::Timer::Describe(qe::StructReflect<Timer> r) {
  QE_FIELD(r, startOnAwake);
  QE_FIELD(r, name);
  QE_FIELD(r, time);
  QE_FIELD(r, unit);
  QE_FIELD(r, isFinished);
  QE_FIELD(r, autoReset);
  QE_FIELD(r, afterFinish);
}

void TimerManager::Describe(qe::Reflect<TimerManager> r) {
  QE_FIELD(r, timers);
  QE_FIELD(r, timerIsFinished);
  QE_FIELD(r, time);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, ResetTimer);
  r.Static(&instance);
  // Progress has no component of its own; its mirrors start empty at every boot as well.
  r.Static(&Progress::energy).Static(&Progress::alarmy).Static(&Progress::god);
  r.Static(&Progress::time).Static(&Progress::time0).Static(&Progress::time1).Static(&Progress::time2);
}

void TimerManager::Awake() {
  instance = this;
  // Until the player has seen the daily puzzle's introduction, its puzzle is ready.
  if (qe::PlayerPrefs::GetInt("dailyInfo") == 0) isFinished(true);
  ManualUpdate();
}

bool TimerManager::isFinished() const { return qe::PlayerPrefs::GetInt(kFinishedKey) != 0; }
void TimerManager::isFinished(bool value) { qe::PlayerPrefs::SetInt(kFinishedKey, value ? 1 : 0); }

void TimerManager::ManualUpdate() {
  const size_t count = timers.size();
  for (size_t i = 0; i < count && i < timers.size(); ++i) UpdateTimer(timers[i]);
}

void TimerManager::UpdateTimer(Timer& timer) {
  if (isFinished()) return;  // frozen, cTime included, until a ResetTimer
  const std::string key = StoreKey(timer.name);
  std::string text = qe::PlayerPrefs::GetString(key);
  if (text.empty()) {
    text = qe::DateText::Now();
    qe::PlayerPrefs::SetString(key, text);
  }
  if (const std::optional<int64_t> start = qe::DateText::ParseDateTime(text)) {
    timer.timeProgress = *start;
    timer.cTime = std::chrono::microseconds(*start + LengthMicros(timer) - qe::Clock::NowUnixMicros());
  } else {
    // Written under other regional settings, or damaged: the countdown counts as over, so the
    // player is never locked out and the next start writes a text this culture reads.
    qe::Log::Warn("TimerManager: the start \"" + text + "\" of timer \"" + timer.name +
                  "\" does not read in the current regional format; the countdown counts as over");
    timer.timeProgress = 0;
    timer.cTime = std::chrono::microseconds(0);
  }
  if (timer.cTime.count() > 0) {
    isFinished(false);
    return;
  }
  isFinished(true);
  if (timer.autoReset) {
    qe::PlayerPrefs::SetString(key, "");
    isFinished(false);
  }
  // A binding that restarts this same timer, ended again at once (a zero length), stops here.
  for (const Timer* t : raising_)
    if (t == &timer) return;
  raising_.push_back(&timer);
  // A copy: a binding may change the timer list while the calls run.
  const qe::EventList finish = timer.afterFinish;
  finish.Invoke();
  raising_.pop_back();
}

TimerManager::Timer* TimerManager::Find(std::string_view name) {
  for (Timer& t : timers)
    if (t.name == name) return &t;
  return nullptr;
}

bool TimerManager::GetTimer(std::string_view name) {
  ManualUpdate();
  return Find(name) ? isFinished() : false;
}

int32_t TimerManager::GetTimeInSeconds(std::string_view name) {
  ManualUpdate();
  const Timer* t = Find(name);
  return t ? static_cast<int32_t>(t->cTime.count() / 1'000'000) : 0;
}

std::string TimerManager::GetTimeTime(std::string_view name) {
  ManualUpdate();
  const Timer* t = Find(name);
  return t ? ConvertTimerToString(t->cTime) : std::string();
}

std::string TimerManager::ConvertTimerToString(std::chrono::microseconds ts) {
  // The invariant span text "[-][d.]hh:mm:ss[.fffffff]" (fraction in 100 ns ticks); only the
  // plain under-a-day form with a fraction, 16 characters, is shown as its hh:mm:ss part.
  const int64_t us = ts.count();
  const uint64_t mag = us < 0 ? uint64_t(0) - uint64_t(us) : uint64_t(us);
  const uint64_t secs = mag / 1'000'000, frac = mag % 1'000'000;
  const uint64_t days = secs / 86400;
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s", us < 0 ? "-" : "");
  if (days > 0) n += std::snprintf(buf + n, sizeof buf - size_t(n), "%llu.", static_cast<unsigned long long>(days));
  n += std::snprintf(buf + n, sizeof buf - size_t(n), "%02u:%02u:%02u", unsigned(secs / 3600 % 24),
                     unsigned(secs / 60 % 60), unsigned(secs % 60));
  if (frac != 0) n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%07llu", static_cast<unsigned long long>(frac * 10));
  if (n == 16) return std::string(buf, 8);
  return "0";
}

void TimerManager::ResetTimer(std::string_view name) {
  for (Timer& t : timers) {
    if (t.name != name) continue;
    t.startOnAwake = true;
    qe::PlayerPrefs::SetString(StoreKey(t.name), "");
    isFinished(false);
  }
  ManualUpdate();
}

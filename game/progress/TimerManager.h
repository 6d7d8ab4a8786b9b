#pragma once
// Named countdowns that survive restarts: the start moment of each is kept in the store as a
// date-and-time text ("timer_" + name) and every query recomputes the time left from the wall
// clock. One stored flag, "timer_isFinished", is shared by all timers: once a timer without
// autoReset is over, every timer is frozen until ResetTimer.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

class TimerManager : public qe::Component {
 public:
  struct TimerMap {
    enum class Unit : int32_t { Day = 0, Hour = 1, Minite = 2, Second = 3 };  // anything else: seconds

    struct Timer {
      bool startOnAwake = false;  // set by ResetTimer; nothing reads it
      std::string name;           // also the store key, after "timer_"
      int32_t time = 0;           // length, in `unit`
      Unit unit = Unit::Day;
      int64_t timeProgress = 0;  // start moment (unix microseconds) read back at the last update
      bool isFinished = false;   // unused: the finished state is the shared stored flag
      bool autoReset = false;    // an ended countdown clears its start so the next update restarts it
      std::chrono::microseconds cTime{0};  // end minus now at the last computing update
      qe::EventList afterFinish;           // raised by the update that finds the countdown over

      static void Describe(qe::StructReflect<Timer> r);
    };
  };
  using Timer = TimerMap::Timer;
  using Unit = TimerMap::Unit;

  static qe::Ref<TimerManager> instance;

  std::vector<Timer> timers;
  bool timerIsFinished = false;  // unused
  std::string time;              // unused

  static void Describe(qe::Reflect<TimerManager> r);

  void Awake() override;

  // The shared finished flag ("timer_isFinished").
  bool isFinished() const;
  void isFinished(bool value);

  void ManualUpdate();
  void UpdateTimer(Timer& timer);
  // The shared finished flag when a timer of that name exists, else false.
  bool GetTimer(std::string_view name);
  // Whole seconds left (towards zero; negative once over); 0 for an unknown name.
  int32_t GetTimeInSeconds(std::string_view name);
  // ConvertTimerToString of the time left; "" for an unknown name.
  std::string GetTimeTime(std::string_view name);
  // "hh:mm:ss" for a span under a day with a fraction of a second; "0" for anything else.
  static std::string ConvertTimerToString(std::chrono::microseconds ts);
  // Starts the named countdown again from now.
  void ResetTimer(std::string_view name);

 private:
  Timer* Find(std::string_view name);

  // Timers whose afterFinish is running (compared, never read: a binding may change the list).
  std::vector<const Timer*> raising_;
};

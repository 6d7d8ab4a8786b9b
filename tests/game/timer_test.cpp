// Countdown timers driven through the real engine, headless: a timer's road from not started
// to running, finished and reset; the one finished flag every timer shares; auto-resetting
// timers; the daily puzzle's first run; restarts of the game; unreadable stored starts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "game/progress/TimerManager.h"
#include "game/progress_support.h"
#include "support/CoreProbes.h"

namespace {

using progress_test::LogCapture;
using progress_test::TempFolder;
using std::chrono::microseconds;

constexpr int64_t kSecond = 1'000'000;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { qe::Culture::SetCurrent(qe::Culture::Named("en_US.UTF-8")); }
  void TearDown() override { qe::Culture::ResetCurrent(); }

  static qe::HarnessOptions Options(std::string saveDir = {}) {
    probes::Register();
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_FIXTURES "/progress";
    o.saveDir = std::move(saveDir);
    return o;
  }
  // Boots `scene` with the daily puzzle's introduction already seen (unless told otherwise).
  static TimerManager* Boot(qe::Harness& h, const char* scene, bool introSeen = true) {
    if (introSeen) h.store().SetInt("dailyInfo", 1);
    if (!h.Load(scene)) return nullptr;
    return TimerManager::instance.get();
  }
  static int Hits(qe::Harness& h) { return h.Find("Finished")->GetComponent<probes::Probe>()->hits; }
};

TEST_F(TimerTest, NotStartedRunningFinishedAndResetAgain) {
  qe::Harness h(Options());
  const int64_t boot = h.clock().NowUnixMicros();
  TimerManager* tm = Boot(h, "DailyTimer");
  ASSERT_NE(tm, nullptr);

  // Created: the countdown starts at once, from a whole-second text of now.
  const std::string started = h.store().GetString("timer_Daily");
  EXPECT_EQ(qe::DateText::ParseDateTime(started), boot / kSecond * kSecond);
  EXPECT_FALSE(tm->GetTimer("Daily"));
  const std::string first = tm->GetTimeTime("Daily");
  EXPECT_EQ(first, "23:59:59");
  h.clock().Advance(kSecond);
  EXPECT_EQ(tm->GetTimeTime("Daily"), "23:59:58");
  EXPECT_EQ(tm->GetTimeInSeconds("Daily"), 86398);
  EXPECT_EQ(h.store().GetString("timer_Daily"), started);  // queries do not restart it

  // Over: finished, raised once, and frozen until a reset.
  h.clock().Advance(86'399 * kSecond);
  EXPECT_TRUE(tm->GetTimer("Daily"));
  EXPECT_EQ(Hits(h), 1);
  const int frozen = tm->GetTimeInSeconds("Daily");
  EXPECT_LE(frozen, 0);
  EXPECT_EQ(tm->GetTimeTime("Daily"), "0");
  h.clock().Advance(3600 * kSecond);
  h.Step(10);
  EXPECT_TRUE(tm->GetTimer("Daily"));
  EXPECT_EQ(tm->GetTimeInSeconds("Daily"), frozen);
  EXPECT_EQ(tm->GetTimeTime("Daily"), "0");
  EXPECT_EQ(Hits(h), 1);
  EXPECT_EQ(h.store().GetInt("timer_isFinished"), 1);

  tm->ResetTimer("Daily");
  EXPECT_TRUE(tm->timers[0].startOnAwake);
  EXPECT_FALSE(tm->GetTimer("Daily"));
  EXPECT_EQ(tm->GetTimeTime("Daily"), "23:59:59");
  EXPECT_NE(h.store().GetString("timer_Daily"), started);
  EXPECT_EQ(Hits(h), 1);
}

TEST_F(TimerTest, OneFinishedTimerFreezesEveryTimerUntilItIsReset) {
  qe::Harness h(Options());
  TimerManager* tm = Boot(h, "SharedFlag");
  ASSERT_NE(tm, nullptr);
  // 30 hours carry a day part: shown as "0" until fewer than 24 are left.
  EXPECT_EQ(tm->GetTimeTime("Long"), "0");
  EXPECT_FALSE(tm->GetTimer("Long"));

  h.clock().Advance(11 * kSecond);
  EXPECT_TRUE(tm->GetTimer("Short"));
  EXPECT_TRUE(tm->GetTimer("Long"));  // the flag is shared
  const int longLeft = tm->GetTimeInSeconds("Long");
  EXPECT_EQ(longLeft, 30 * 3600 - 12);
  h.clock().Advance(7 * 3600 * kSecond);
  EXPECT_EQ(tm->GetTimeInSeconds("Long"), longLeft);
  EXPECT_EQ(tm->GetTimeTime("Long"), "0");

  // An unknown name: nothing found, and its reset clears no flag.
  EXPECT_FALSE(tm->GetTimer("Nope"));
  EXPECT_EQ(tm->GetTimeInSeconds("Nope"), 0);
  EXPECT_EQ(tm->GetTimeTime("Nope"), "");
  tm->ResetTimer("Nope");
  EXPECT_TRUE(tm->isFinished());

  // Resetting the finished one lets the other count on, from its own start.
  tm->ResetTimer("Short");
  EXPECT_FALSE(tm->GetTimer("Long"));
  EXPECT_EQ(tm->GetTimeInSeconds("Long"), 30 * 3600 - 12 - 7 * 3600);
  EXPECT_EQ(tm->GetTimeTime("Long"), "22:59:48");
  EXPECT_EQ(Hits(h), 1);
}

TEST_F(TimerTest, AnAutoResettingTimerRestartsAtTheUpdateAfterItsEnd) {
  qe::Harness h(Options());
  TimerManager* tm = Boot(h, "AutoReset");  // 5 of an unknown unit: seconds
  ASSERT_NE(tm, nullptr);
  h.clock().Advance(4 * kSecond);
  tm->ManualUpdate();
  EXPECT_GT(tm->timers[0].cTime.count(), 0);
  EXPECT_EQ(Hits(h), 0);

  h.clock().Advance(3 * kSecond);  // ended two seconds ago; seen now
  EXPECT_FALSE(tm->GetTimer("Auto"));
  EXPECT_EQ(Hits(h), 1);
  EXPECT_EQ(h.store().GetString("timer_Auto"), "");
  EXPECT_EQ(h.store().GetInt("timer_isFinished"), 0);

  h.clock().Advance(2 * kSecond);
  tm->ManualUpdate();  // the next countdown starts here, not where the last one ended
  h.clock().Advance(4 * kSecond);
  tm->ManualUpdate();
  EXPECT_EQ(Hits(h), 1);
  h.clock().Advance(2 * kSecond);
  tm->ManualUpdate();
  EXPECT_EQ(Hits(h), 2);
}

TEST_F(TimerTest, BeforeTheDailyIntroductionTheTimersAreFinishedAndUnwritten) {
  qe::Harness h(Options());
  TimerManager* tm = Boot(h, "DailyTimer", /*introSeen=*/false);
  ASSERT_NE(tm, nullptr);
  EXPECT_TRUE(tm->GetTimer("Daily"));
  EXPECT_FALSE(h.store().HasKey("timer_Daily"));
  EXPECT_EQ(tm->GetTimeTime("Daily"), "0");
  EXPECT_EQ(Hits(h), 0);  // it never ran, so it never ended
  tm->ResetTimer("Daily");
  EXPECT_FALSE(tm->GetTimer("Daily"));
  EXPECT_EQ(tm->GetTimeTime("Daily"), "23:59:59");
}

TEST_F(TimerTest, ACountdownSurvivesARestartOfTheGame) {
  TempFolder save;
  int64_t now = 0;
  {
    qe::Harness h(Options(save.path()));
    TimerManager* tm = Boot(h, "DailyTimer");
    ASSERT_NE(tm, nullptr);
    h.clock().Advance(3600 * kSecond);
    EXPECT_EQ(tm->GetTimeTime("Daily"), "22:59:59");
    now = h.clock().NowUnixMicros();
  }
  qe::Harness h(Options(save.path()));
  h.clock().Set(now + 600 * kSecond);  // ten minutes later
  TimerManager* tm = Boot(h, "DailyTimer");
  ASSERT_NE(tm, nullptr);
  EXPECT_EQ(tm->GetTimeTime("Daily"), "22:49:59");
  h.clock().Set(now + 23 * 3600 * kSecond);
  EXPECT_TRUE(tm->GetTimer("Daily"));
  EXPECT_EQ(Hits(h), 1);
}

TEST_F(TimerTest, AStartWrittenUnderOtherRegionalSettingsCountsAsOver) {
  TempFolder save;
  int64_t now = 0;
  {
    qe::Culture::SetCurrent(qe::Culture::Named("de_DE.UTF-8"));
    qe::Harness h(Options(save.path()));
    ASSERT_NE(Boot(h, "DailyTimer"), nullptr);
    EXPECT_EQ(h.store().GetString("timer_Daily"), "01.01.2027 00:00:00");
    now = h.clock().NowUnixMicros();
  }
  {
    // Same pattern: the countdown goes on.
    qe::Culture::SetCurrent(qe::Culture::Named("ru_RU.UTF-8"));
    qe::Harness h(Options(save.path()));
    h.clock().Set(now + 60 * kSecond);
    TimerManager* tm = Boot(h, "DailyTimer");
    ASSERT_NE(tm, nullptr);
    EXPECT_FALSE(tm->GetTimer("Daily"));
    EXPECT_EQ(tm->GetTimeInSeconds("Daily"), 86400 - 61);
  }
  // American settings cannot read it: over, raised once, never a stop; a reset writes anew.
  qe::Culture::SetCurrent(qe::Culture::Named("en_US.UTF-8"));
  LogCapture log;
  qe::Harness h(Options(save.path()));
  h.clock().Set(now + 120 * kSecond);
  TimerManager* tm = Boot(h, "DailyTimer");
  ASSERT_NE(tm, nullptr);
  EXPECT_TRUE(tm->GetTimer("Daily"));
  EXPECT_EQ(tm->GetTimeInSeconds("Daily"), 0);
  EXPECT_EQ(Hits(h), 1);
  EXPECT_EQ(log.Warnings(), 1);
  tm->ResetTimer("Daily");
  EXPECT_EQ(h.store().GetString("timer_Daily"), "01/01/2027 12:02:00 AM");
  EXPECT_EQ(tm->GetTimeTime("Daily"), "23:59:59");
}

TEST_F(TimerTest, GarbageUnderAnAutoResettingTimerStartsAFreshCountdown) {
  LogCapture log;
  qe::Harness h(Options());
  h.store().SetString("timer_Auto", "not a date");
  TimerManager* tm = Boot(h, "AutoReset");
  ASSERT_NE(tm, nullptr);
  EXPECT_EQ(Hits(h), 1);
  EXPECT_EQ(tm->GetTimeInSeconds("Auto"), 4);  // the update after the garbage started it anew
  EXPECT_EQ(log.Warnings(), 1);
}

TEST_F(TimerTest, AFinishHandlerThatRestartsAZeroLengthTimerDoesNotLoop) {
  qe::Harness h(Options());
  TimerManager* tm = Boot(h, "ZeroLength");
  ASSERT_NE(tm, nullptr);
  EXPECT_TRUE(tm->GetTimer("Zero"));
  EXPECT_EQ(Hits(h), 1);
}

TEST_F(TimerTest, SpanTexts) {
  const struct {
    int64_t us;
    const char* text;
  } cases[] = {
      {86'399'999'999, "23:59:59"},    // just under a day
      {7 * 3600 * kSecond + 41 * 60 * kSecond + 9 * kSecond + 250'000, "07:41:09"},
      {1, "00:00:00"},                 // a microsecond is still a fraction
      {86'400 * kSecond, "0"},         // a day
      {86'400 * kSecond + 500'000, "0"},
      {30 * 3600 * kSecond - 1, "0"},  // a day part
      {0, "0"},
      {5 * kSecond, "0"},              // whole seconds: no fraction, 8 characters
      {-500'000, "0"},
      {-90 * kSecond - 1, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TimerManager::ConvertTimerToString(microseconds(c.us)), c.text) << c.us;
}

}  // namespace

// Reminders scheduled as the game goes to the background and cancelled as it comes back: the
// fixed delays, the free spin at the moment it runs out, the daily puzzle only while its
// countdown is running.
#include <gtest/gtest.h>

#include "engine/platform/Notifications.h"
#include "flows/nav_support.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/TimerManager.h"
#include "game/services/LocalNotification.h"

using namespace nav_test;

namespace {

class Reminders : public NavFlow {
 protected:
  void SetUp() override {
    qe::Notifications::Bind(&rec);
    NavFlow::SetUp();
    ASSERT_NE(LocalNotification::instance.get(), nullptr);
  }
  void TearDown() override { qe::Notifications::Bind(nullptr); }
  const qe::RecordingNotifications::Pending* With(const std::string& titleKey) const {
    for (const auto& p : rec.pending)
      if (p.title == LocalisationManager::GetValue(titleKey)) return &p;
    return nullptr;
  }
  qe::RecordingNotifications rec;
};

TEST_F(Reminders, PausingSchedulesTheFixedDelaysAndResumingCancelsEverything) {
  h->engine().SetPaused(true);
  const auto* day = With("notification_title_0");
  const auto* week = With("notification_title_1");
  ASSERT_NE(day, nullptr);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(day->seconds, 86400);
  EXPECT_EQ(week->seconds, 604800);
  EXPECT_EQ(day->body, LocalisationManager::GetValue("notification_description_0"));
  EXPECT_EQ(With("notification_title_spin"), nullptr) << "no spin moment stored";
  EXPECT_EQ(With("notification_title_2"), nullptr) << "the daily puzzle is available now";
  h->engine().SetPaused(false);
  EXPECT_TRUE(rec.pending.empty());
  // Leaving again restarts every delay from that moment, with nothing left over.
  h->engine().SetPaused(true);
  EXPECT_EQ(rec.pending.size(), 2u);
  h->engine().SetPaused(false);
}

TEST_F(Reminders, TheFreeSpinAndTheDailyPuzzleAreRemindedWhenTheirCountdownsEnd) {
  Progress::SetTimer("spin", 300);
  TimerManager::instance->ResetTimer("DailyPuzzle");
  h->Step(2);
  const int32_t daily = TimerManager::instance->GetTimeInSeconds("DailyPuzzle");
  ASSERT_GT(daily, 0);
  h->engine().SetPaused(true);
  const auto* spin = With("notification_title_spin");
  ASSERT_NE(spin, nullptr);
  EXPECT_NEAR(spin->seconds, 300 * 60, 1);
  const auto* puzzle = With("notification_title_2");
  ASSERT_NE(puzzle, nullptr);
  EXPECT_NEAR(puzzle->seconds, daily, 1);
  EXPECT_EQ(puzzle->body, LocalisationManager::GetValue("notification_description_2"));
  h->engine().SetPaused(false);

  // A spin moment that has passed gives nothing.
  h->clock().Advance(int64_t(301) * 60 * 1'000'000);
  h->engine().SetPaused(true);
  EXPECT_EQ(With("notification_title_spin"), nullptr);
  h->engine().SetPaused(false);
}

TEST(ReminderDelays, UnitsInSeconds) {
  using U = LocalNotification::TimerMap::Unit;
  EXPECT_EQ(LocalNotification::DelaySeconds(2, U::Hour), 7200);
  EXPECT_EQ(LocalNotification::DelaySeconds(1, U::Day), 86400);
  EXPECT_EQ(LocalNotification::DelaySeconds(1, U::Week), 604800);
  EXPECT_EQ(LocalNotification::DelaySeconds(42, U(7)), 42) << "any other unit counts seconds";
}

}  // namespace

// Reminders of the whole game headless: what is asked of the notification facility when the
// game goes to the background, and that coming back cancels all of it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/platform/Notifications.h"
#include "engine/scene/SceneManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/progress/TimerManager.h"
#include "game/screens/MenuManager.h"
#include "game/services/LocalNotification.h"

namespace {

class Reminders : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    qe::Notifications::Bind(&rec);
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    o.installers = HeadlessInstallers();
    h = std::make_unique<qe::Harness>(o);
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil([] { return MenuManager::instance && MenuManager::instance->mainMenu && MenuManager::instance->mainMenu->onScene; }, 600));
    ln = LocalNotification::instance.get();
    tm = TimerManager::instance.get();
    ASSERT_TRUE(ln && tm);
  }
  void TearDown() override {
    h.reset();
    qe::Notifications::Bind(nullptr);
  }
  // The daily puzzle's countdown running, `secondsIn` into its day.
  void DailyRunning(int secondsIn) {
    tm->isFinished(false);
    tm->ResetTimer("DailyPuzzle");
    h->clock().Advance(int64_t(secondsIn) * 1'000'000);
  }
  const qe::Notification* Titled(const std::vector<qe::Notification>& all, const std::string& title) {
    for (const auto& n : all)
      if (n.title == title) return &n;
    return nullptr;
  }

  qe::RecordingNotifications rec;
  std::unique_ptr<qe::Harness> h;
  LocalNotification* ln = nullptr;
  TimerManager* tm = nullptr;
};

TEST_F(Reminders, PauseSchedulesTheFixedDelaysTheRewardTimerAndTheDailyPuzzle) {
  DailyRunning(1000);
  Progress::SetTimer("spin", 10);  // the free spin in ten minutes
  h->engine().SetPaused(true);
  const auto pending = rec.Pending();
  ASSERT_EQ(pending.size(), 4u);
  // The shipped list: a day, then a week, from the localisation table.
  EXPECT_EQ(pending[0].delaySeconds, 86400);
  EXPECT_EQ(pending[0].title, LocalisationManager::GetValue("notification_title_1"));
  EXPECT_EQ(pending[0].body, LocalisationManager::GetValue("notification_description_1"));
  EXPECT_EQ(pending[1].delaySeconds, 604800);
  EXPECT_EQ(pending[1].title, LocalisationManager::GetValue("notification_title_3"));
  // The free spin at the moment its wait runs out (its moment is kept to the second).
  EXPECT_NEAR(pending[2].delaySeconds, 600, 1.0);
  EXPECT_EQ(pending[2].title, LocalisationManager::GetValue("notification_title_spin"));
  // The daily puzzle when its countdown ends.
  EXPECT_NEAR(pending[3].delaySeconds, 86400 - 1000, 1.0);  // whole seconds
  EXPECT_EQ(pending[3].title, LocalisationManager::GetValue("notification_title_2"));
  EXPECT_EQ(pending[3].body, LocalisationManager::GetValue("notification_description_2"));
  EXPECT_FALSE(pending[3].title.empty());
  for (const auto& n : pending) {
    EXPECT_NEAR(n.smallIconColor.g, 0.6f, 1e-6);
    EXPECT_EQ(n.smallIconColor.a, 0.0f);
  }

  // Coming back cancels everything; going again starts every delay afresh.
  h->engine().SetPaused(false);
  EXPECT_TRUE(rec.Pending().empty());
  h->engine().SetPaused(true);
  EXPECT_EQ(rec.Pending().size(), 4u);
  h->engine().SetPaused(false);
  EXPECT_TRUE(rec.Pending().empty());
}

TEST_F(Reminders, NothingForATimerThatRanOutOrAPuzzleThatIsReady) {
  // The daily puzzle is ready on a fresh game; the free spin was never used.
  ASSERT_TRUE(tm->GetTimer("DailyPuzzle"));
  h->engine().SetPaused(true);
  auto pending = rec.Pending();
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(Titled(pending, LocalisationManager::GetValue("notification_title_2")), nullptr);
  h->engine().SetPaused(false);

  // A spin wait that has passed, and a daily countdown that has run past its end.
  Progress::SetTimer("spin", 1);
  DailyRunning(86400 + 5);
  h->engine().SetPaused(true);
  pending = rec.Pending();
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(Titled(pending, LocalisationManager::GetValue("notification_title_spin")), nullptr);
  EXPECT_EQ(Titled(pending, LocalisationManager::GetValue("notification_title_2")), nullptr);
}

TEST_F(Reminders, LiteralTextsAndDelaysOfEveryUnit) {
  ln->useLocalisation = false;
  ln->notifications = {{2, LocalNotification::Unit::Hour, "T hour", "B hour", "notification_title_1", ""},
                       {3, LocalNotification::Unit::Day, "T day", "B day", "", ""},
                       {1, LocalNotification::Unit::Week, "T week", "B week", "", ""},
                       {45, LocalNotification::Unit(7), "T other", "B other", "", ""}};
  ln->timerNotifications = {{"", "T none", "", "", ""}, {"spin", "T spin", "B spin", "", ""}};
  Progress::SetTimer("spin", 0.5);
  h->engine().SetPaused(true);
  const auto pending = rec.Pending();
  ASSERT_EQ(pending.size(), 5u);
  EXPECT_EQ(pending[0].delaySeconds, 7200);
  EXPECT_EQ(pending[0].title, "T hour");
  EXPECT_EQ(pending[1].delaySeconds, 3 * 86400);
  EXPECT_EQ(pending[2].delaySeconds, 604800);
  EXPECT_EQ(pending[3].delaySeconds, 45);  // a unit of no name counts seconds
  EXPECT_EQ(pending[4].title, "T spin");
  EXPECT_NEAR(pending[4].delaySeconds, 30, 1.0);
}

}  // namespace

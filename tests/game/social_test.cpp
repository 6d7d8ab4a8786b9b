// Achievements driven through the real engine, headless: steps counted in the store, opening
// once, surviving restarts, delayed reports, lookups, erased progress, and platform mode over
// the local platform service.
#include <gtest/gtest.h>

#include <memory>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "game/progress/Progress.h"
#include "game/progress_support.h"
#include "game/services/LocalAchievementsPlatform.h"
#include "game/services/SocialManager.h"

namespace {

using progress_test::LogCapture;
using progress_test::TempFolder;

// A test builds its options with Options, creates its own Harness, and calls Boot to load a
// fixture scene. The Harness must outlive the manager pointer that Boot returns, because the
// manager belongs to the scene loaded in it.
class SocialTest : public ::testing::Test {
 protected:
  // Registers the game types first, so that the component names in a scene can be resolved when it
  // loads. Two harnesses given the same saveDir share one saved store, which is how the tests
  // imitate a restart.
  static qe::HarnessOptions Options(std::string saveDir = {}) {
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_FIXTURES "/progress";
    o.saveDir = std::move(saveDir);
    return o;
  }
  // Gives null if the scene does not load or leaves no live manager, so callers assert on the
  // result before they use it.
  static SocialManager* Boot(qe::Harness& h, const char* scene = "Achievements") {
    return h.Load(scene) ? SocialManager::instance.get() : nullptr;
  }
  // The cast gives null when the manager runs on another kind of platform. The manager itself must
  // not be null.
  static LocalAchievementsPlatform* Local(SocialManager* s) {
    return dynamic_cast<LocalAchievementsPlatform*>(s->platform());
  }
};

// The entry collector1 needs three steps. The store holds the running count under the
// achievement's name, while isOpen is a flag on the entry in memory; the test watches both move
// through 2, 3 and a fourth report that is ignored.
TEST_F(SocialTest, AThreeStepAchievementOpensOnItsThirdReportOnly) {
  LogCapture log;
  qe::Harness h(Options());
  SocialManager* s = Boot(h);
  ASSERT_NE(s, nullptr);
  // The line is logged while the scene loads, so the capture has to be set up before Boot.
  EXPECT_EQ(log.Count("Game has 4 achievements"), 1);
  // The pointer is kept across the reports below, so this test relies on entries staying where
  // they are while steps are counted.
  SocialManager::AchievementEntry* collector = s->getAchievementByName("collector1");
  ASSERT_NE(collector, nullptr);
  EXPECT_FALSE(collector->isOpen);

  s->ReportAchievemnt("collector1");
  s->ReportAchievemnt("collector1");
  EXPECT_EQ(h.store().GetInt("collector1"), 2);
  EXPECT_FALSE(collector->isOpen);
  s->ReportAchievemnt("collector1");
  EXPECT_TRUE(collector->isOpen);
  EXPECT_EQ(h.store().GetInt("collector1"), 3);
  s->ReportAchievemnt("collector1");  // open: not counted any more
  EXPECT_EQ(h.store().GetInt("collector1"), 3);
}

TEST_F(SocialTest, AnUnknownNameChangesNothing) {
  qe::Harness h(Options());
  SocialManager* s = Boot(h);
  ASSERT_NE(s, nullptr);
  s->ReportAchievemnt("nobody");
  s->ReportAchievemnt("");
  EXPECT_FALSE(h.store().HasKey("nobody"));
  EXPECT_FALSE(h.store().HasKey(""));
  // Numbers start at 1, and the fixture has four entries. GetInt gives 0 for a key that was not
  // written, so this also covers names with no stored count.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(s->getAchievementByNumber(i)->isOpen) << i;
    EXPECT_EQ(h.store().GetInt(s->getAchievementByNumber(i)->Name), 0) << i;
  }
}

// The inner block destroys the first harness before the second one opens the same folder, so the
// second run knows only what was saved. No frame is stepped and nothing is reported after the
// second Boot, so the open flags can come only from the stored counts.
TEST_F(SocialTest, ARestartOpensWhatTheStoreHasCompletedBeforeAnyReport) {
  TempFolder save;
  {
    qe::Harness h(Options(save.path()));
    SocialManager* s = Boot(h);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 3; ++i) s->ReportAchievemnt("collector1");
    s->ReportAchievemnt("twin");
  }
  qe::Harness h(Options(save.path()));
  SocialManager* s = Boot(h);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->getAchievementByNumber(1)->isOpen);   // collector1: 3 of 3
  EXPECT_FALSE(s->getAchievementByNumber(2)->isOpen);  // facebook: never reported
  // Both "twin" entries counted the one report into the same key: 2 of 1, 2 of 5.
  EXPECT_TRUE(s->getAchievementByNumber(3)->isOpen);
  EXPECT_FALSE(s->getAchievementByNumber(4)->isOpen);
  EXPECT_EQ(h.store().GetInt("twin"), 2);
}

TEST_F(SocialTest, ADelayedReportCountsAfterOneAndAHalfSeconds) {
  qe::Harness h(Options());
  SocialManager* s = Boot(h);
  ASSERT_NE(s, nullptr);
  s->ReportDelayedAchievement("facebook");
  // 89 frames are about 1.483 s at 60 frames a second, just short of the delay.
  h.Step(89);
  EXPECT_FALSE(s->getAchievementByName("facebook")->isOpen);
  h.Step(1);  // 90 frames: 1.5 s
  EXPECT_TRUE(s->getAchievementByName("facebook")->isOpen);
  EXPECT_EQ(h.store().GetInt("facebook"), 1);
}

// Duplicates are settled differently by each lookup: a name gives its last entry, a platform id
// its first. Numbers run from 1 to 4, so 0 and 5 both give null.
TEST_F(SocialTest, LookupsByNumberNameAndPlatformId) {
  qe::Harness h(Options());
  SocialManager* s = Boot(h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getAchievementByNumber(1)->Name, "collector1");
  EXPECT_EQ(s->getAchievementByNumber(4)->countOfSteps, 5);
  EXPECT_EQ(s->getAchievementByNumber(0), nullptr);
  EXPECT_EQ(s->getAchievementByNumber(5), nullptr);
  EXPECT_EQ(s->getAchievementByName("twin")->countOfSteps, 5);  // the last of that name
  EXPECT_EQ(s->getAchievementByName("nobody"), nullptr);
  EXPECT_EQ(s->getAchievementData("CgkI_shared")->Name, "facebook");  // the first of that id
  EXPECT_EQ(s->getAchievementData("CgkI_nothing"), nullptr);
  EXPECT_EQ(s->getAchievementByName("collector1")->localName, "Collector");
}

// Clearing works on the store, while isOpen lives in the loaded entries. An achievement opened in
// this run therefore stays open and uncounted, and an unfinished one loses its steps.
TEST_F(SocialTest, ClearedProgressErasesTheCountsButNotWhatIsOpenInThisRun) {
  qe::Harness h(Options());
  SocialManager* s = Boot(h);
  ASSERT_NE(s, nullptr);
  s->ReportAchievemnt("facebook");
  s->ReportAchievemnt("collector1");
  Progress::Clear();
  EXPECT_FALSE(h.store().HasKey("facebook"));
  // The store holds this marker after a clear, so a cleared store is not an empty one.
  EXPECT_EQ(h.store().GetInt("started"), 1);
  EXPECT_TRUE(s->getAchievementByName("facebook")->isOpen);
  s->ReportAchievemnt("facebook");  // still open: not counted
  EXPECT_FALSE(h.store().HasKey("facebook"));
  // The count was 1 before the clear. A result of 1 here, not 2, shows that the step is added to
  // the stored value and not to a copy in memory.
  s->ReportAchievemnt("collector1");  // counts again from zero
  EXPECT_EQ(h.store().GetInt("collector1"), 1);
}

TEST_F(SocialTest, PlatformModeSignsInOnTheFirstTapAndShowsTheViewOnTheSecond) {
  TempFolder save;
  LogCapture log;
  {
    qe::Harness h(Options(save.path()));
    SocialManager* s = Boot(h, "PlatformAchievements");
    ASSERT_NE(s, nullptr);
    LocalAchievementsPlatform* platform = Local(s);
    ASSERT_NE(platform, nullptr);
    // Half a second, well past the 0.1 s a sign-in takes below, so a sign-in begun at start-up
    // would show.
    h.Step(30);
    EXPECT_FALSE(platform->IsAuthenticated());  // never signed in: no sign-in by itself

    // The first tap only starts the sign-in. The answer comes on the sixth frame, so five frames
    // must leave the player signed out.
    SocialManager::BT_ShowAchievements();
    h.Step(5);
    EXPECT_FALSE(platform->IsAuthenticated());
    h.Step(1);  // 0.1 s
    EXPECT_TRUE(platform->IsAuthenticated());
    EXPECT_EQ(platform->achievementViewsOpened(), 0);
    EXPECT_EQ(log.Count("Trying to autentificate"), 1);
    EXPECT_EQ(log.Count("OnProcessAuthentication: True"), 1);
    h.Step(1);
    // This key remembers the successful sign-in in the store; the second run below starts from it.
    EXPECT_EQ(h.store().GetInt("GameCenter"), 1);
    EXPECT_EQ(log.Count("Error: no achievements found"), 1);
    // Now that the player is signed in, the tap opens the view at once, with no frame in between.
    SocialManager::BT_ShowAchievements();
    EXPECT_EQ(platform->achievementViewsOpened(), 1);

    // Progress is not sent to the platform, and nothing is counted locally.
    s->ReportAchievemnt("king");
    EXPECT_FALSE(h.store().HasKey("king"));

    // An empty board name falls back to the scene's default board, so 120 is found under
    // board_best, while a named board gets its own score.
    s->ReportScore(120, "");
    s->ReportScore(50, "weekly");
    EXPECT_EQ(platform->BestScore("board_best"), 120);
    EXPECT_EQ(platform->BestScore("weekly"), 50);
    EXPECT_EQ(log.Count("successful"), 2);
  }
  // Signed in once: later starts sign in by themselves, and load the achievements once.
  qe::Harness h(Options(save.path()));
  SocialManager* s = Boot(h, "PlatformAchievements");
  ASSERT_NE(s, nullptr);
  // Seven frames cover the six that a sign-in needs, without any tap.
  h.Step(7);
  EXPECT_TRUE(s->platform()->IsAuthenticated());
  h.Step(60);
  // The capture outlives both harnesses, so the total of 2 is one load per run. The extra 60
  // frames would expose a load that repeats.
  EXPECT_EQ(log.Count("Trying to load achievements"), 2);
}

TEST_F(SocialTest, ThePlatformsAnswerIsLoggedAndResolvesEveryEntry) {
  LogCapture log;
  // The factory is set before the scene loads, because the manager already has its platform when
  // Boot returns.
  SocialManager::platformFactory = [](const SocialManager&) {
    auto p = std::make_unique<LocalAchievementsPlatform>(true);
    p->SetAchievements({{"CgkI_king", true, 100}, {"CgkI_other", false, 33.5}});
    return p;
  };
  qe::Harness h(Options());
  SocialManager* s = Boot(h, "PlatformAchievements");
  ASSERT_NE(s, nullptr);
  s->LogIn();
  // Long enough for the sign-in, which takes six frames, and for the load that follows it.
  h.Step(8);
  EXPECT_EQ(log.Count("Load achievemnts after autentificate"), 1);
  EXPECT_EQ(log.Count("Got 2 achievements"), 1);
  // The log numbers the answers from 1 and prints percentages without padding: 100 and 33.5.
  EXPECT_EQ(log.Count("1 ID: CgkI_king Completed: True Percent: 100"), 1);
  EXPECT_EQ(log.Count("2 ID: CgkI_other Completed: False Percent: 33.5"), 1);
  // getAchievement searches what the platform answered, unlike getAchievementData, which searches
  // the entries set up in the scene.
  ASSERT_NE(s->getAchievement("CgkI_king"), nullptr);
  EXPECT_TRUE(s->getAchievement("CgkI_king")->completed);
  EXPECT_EQ(s->getAchievement("CgkI_missing"), nullptr);
}

TEST_F(SocialTest, TheLocalServiceNeverSignsInUnlessTheSettingSaysSo) {
  LogCapture log;
  SocialManager::platformFactory = [](const SocialManager&) { return std::make_unique<LocalAchievementsPlatform>(false); };
  qe::Harness h(Options());
  SocialManager* s = Boot(h, "PlatformAchievements");
  ASSERT_NE(s, nullptr);
  // Ten frames outlast the 0.1 s answer, so the first attempt has failed before the second tap.
  // That tap tries to sign in again instead of opening the view, which gives two False lines.
  for (int tap = 0; tap < 2; ++tap) {
    SocialManager::BT_ShowAchievements();
    h.Step(10);
  }
  EXPECT_FALSE(s->platform()->IsAuthenticated());
  EXPECT_EQ(Local(s)->achievementViewsOpened(), 0);
  EXPECT_EQ(log.Count("OnProcessAuthentication: False"), 2);
  EXPECT_FALSE(h.store().HasKey("GameCenter"));
  s->ReportScore(10, "");
  EXPECT_EQ(log.Count("failed"), 1);
}

}  // namespace

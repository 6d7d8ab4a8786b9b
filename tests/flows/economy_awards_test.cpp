// The reward and award pop-ups and the awards screen, driven through the whole game headless.
#include <gtest/gtest.h>

#include "engine/platform/Platform.h"
#include "flows/economy_support.h"
#include "game/economy/AwardsMenu.h"
#include "game/localisation/LocalisationManager.h"
#include "support/TempFolder.h"

using namespace economy_test;

namespace {

TEST_F(EconomyFlow, AnAchievementCompletedInPlayShowsOneLocalisedAwardPopup) {
  // Counted as a difference, since the sound may have been played before this test asked for it.
  const int before = Plays("ui_award");
  social->ReportAchievemnt("pig");  // what the elephant reports when the pig wakes it
  h->Step(2);
  ASSERT_TRUE(AwardUp());
  EXPECT_EQ(award->awardName.get()->text, LocalisationManager::GetValue("got_award"));
  EXPECT_EQ(award->awardDescription.get()->text, LocalisationManager::GetValue("award_pig"));
  // Rules out a missing translation: if the lookup just gave back its key, the check above would
  // still pass.
  EXPECT_NE(award->awardDescription.get()->text, "award_pig");
  EXPECT_EQ(award->icon.get()->sprite.name, "awards/pig");
  // Reported again once open: nothing more.
  social->ReportAchievemnt("pig");
  h->StepSeconds(8);
  EXPECT_FALSE(AwardUp()) << "the panel closes by itself";
  // Two reports, one sound: the second report of an open achievement is ignored.
  EXPECT_EQ(Plays("ui_award") - before, 1);
}

TEST_F(EconomyFlow, TwoRewardsInOneFrameShowOneAfterTheOtherEachWithItsOwnMarker) {
  // Both are asked for in the same frame, with different text, icon and marker, so anything the
  // second leaks into the first panel can be seen.
  reward->ShowAward("1,500", gm->coins, true);
  reward->ShowAward("3/5", gm->trail, false);
  h->Step(2);
  ASSERT_TRUE(RewardUp());
  EXPECT_EQ(Amount(), "1,500");
  EXPECT_TRUE(MarkerOn());
  // The waiting one retries each second; its marker must not touch the panel on screen.
  h->StepSeconds(1.2);
  EXPECT_EQ(Amount(), "1,500");
  EXPECT_TRUE(MarkerOn());
  ASSERT_TRUE(h->Tap("Canvas/RewardGUI/Panel/Plate"));  // a tap closes it
  h->Step(2);
  EXPECT_FALSE(RewardUp());
  // 90 frames are 1.5 s, enough for the next retry wherever in its second the panel was closed.
  ASSERT_TRUE(h->StepUntil([&] { return RewardUp(); }, 90)) << "the second shows within a second";
  EXPECT_EQ(Amount(), "3/5");
  EXPECT_FALSE(MarkerOn());
  EXPECT_EQ(reward->icon.get()->sprite, gm->trail);
}

TEST_F(EconomyFlow, ARewardAskedForWhilePausedShowsAndCloses) {
  qe::Time::SetTimeScale(0);
  reward->ShowAward("100", gm->coins, true);
  reward->ShowAward("200", gm->coins, true);
  h->Step(2);
  ASSERT_TRUE(RewardUp());
  EXPECT_EQ(Amount(), "100");
  // Nobody taps: each closes by itself on real time, so the waiting one gets its turn.
  ASSERT_TRUE(h->StepUntil([&] { return Amount() == "200" && RewardUp(); }, 60 * 6));
  ASSERT_TRUE(h->StepUntil([&] { return !RewardUp(); }, 60 * 5));
}

TEST_F(EconomyFlow, AddOneStarShowsItsStar) {
  gm->AddOneStar();
  h->Step(2);
  ASSERT_TRUE(RewardUp());
  EXPECT_EQ(reward->icon.get()->sprite, gm->star);
  // A single star comes without an amount and without the marker, so both must be cleared whatever
  // an earlier reward showed.
  EXPECT_EQ(Amount(), "");
  EXPECT_FALSE(MarkerOn());
}

TEST_F(EconomyFlow, ADelayedReportShowsItsPopupAfterOneAndAHalfSeconds) {
  social->ReportDelayedAchievement("facebook");
  // 1.4 s and then 0.2 s lie on either side of the 1.5 s delay, so a pop-up that is too early
  // fails as well as one that is too late.
  h->StepSeconds(1.4);
  EXPECT_FALSE(AwardUp());
  h->StepSeconds(0.2);
  EXPECT_TRUE(AwardUp());
  EXPECT_EQ(award->awardDescription.get()->text, LocalisationManager::GetValue("award_facebook"));
}

TEST_F(EconomyFlow, VietnameseDrawsThePopupsInArial) {
  LocalisationManager::SetLanguage("VI");
  reward->ShowAward("1,500", gm->coins, true);
  social->ReportAchievemnt("owl");
  h->Step(2);
  EXPECT_EQ(reward->count.get()->font, "Arial.ttf");
  EXPECT_EQ(award->awardName.get()->font, "Arial.ttf");
  EXPECT_EQ(award->awardDescription.get()->font, "Arial.ttf");
  EXPECT_EQ(award->awardDescription.get()->text, LocalisationManager::GetValue("award_owl"));
  LocalisationManager::SetLanguage("EN");
  reward->ShowAward("7", gm->coins, true);
  // Gives the first reward time to close and the English one to show. The font is set again for
  // each showing, so Arial must not stick.
  h->StepSeconds(5);
  EXPECT_NE(reward->count.get()->font, "Arial.ttf");
}

TEST_F(EconomyFlow, TheAwardsScreenListsTheEarnedAwards) {
  ASSERT_EQ(social->achievements.size(), 18u);
  social->ReportAchievemnt("cow");
  social->ReportAchievemnt("king");
  h->Step(2);
  // The second award waits for the first to close, so each is given up to 120 frames, or two
  // seconds, to appear.
  for (int i = 0; i < 2; ++i) {  // the two award pop-ups, closed by a tap each
    ASSERT_TRUE(h->StepUntil([&] { return AwardUp(); }, 120));
    ASSERT_TRUE(h->Tap("Canvas/AwardGUI/Panel/Plate"));
    h->Step(2);
  }
  ASSERT_TRUE(h->Tap("Canvas/MainMenu/Content/Awards"));
  h->Step(3);
  Menu* screen = mm->awardsMenu.get();
  ASSERT_TRUE(screen && screen->onScene);
  for (size_t i = 0; i < social->achievements.size(); ++i) {
    const auto& e = social->achievements[i];
    // Tiles are numbered from one and the list from zero: Award1 shows achievements[0], and the
    // tile carries the same number in numberOfLevel.
    const std::string tile = "Canvas/AwardsMenu/Panel/Grid/Award" + std::to_string(i + 1);
    auto* t = h->Find(tile)->GetComponent<AwardInMenu>();
    ASSERT_NE(t, nullptr) << tile;
    EXPECT_EQ(t->numberOfLevel, int(i + 1));
    EXPECT_EQ(t->awardIcon.get()->sprite.name, "awards/" + e.Name);
    EXPECT_EQ(t->name.get()->text, LocalisationManager::GetValue("award_" + e.Name));
    // The lock is shown on every tile but the two reported above.
    EXPECT_EQ(t->awardIcon_Lock.get()->gameObject()->activeSelf(), e.Name != "cow" && e.Name != "king") << e.Name;
    EXPECT_EQ(t->icon_colour.get()->color.r, e.isOpen ? t->active_r : t->inactive_r);
  }
  ASSERT_TRUE(h->Tap("Canvas/AwardsMenu/Panel/Close"));
  h->StepSeconds(0.5);
  EXPECT_FALSE(screen->onScene);
  EXPECT_TRUE(mm->mainMenu->onScene);
}

TEST_F(EconomyFlow, ATileNumberPastTheListIsSkipped) {
  // Looked up before the screen has been opened, with FindAny where the other tests use Find on
  // objects that are showing.
  qe::GameObject* tile = h->FindAny("Canvas/AwardsMenu/Panel/Grid/Award18");
  ASSERT_NE(tile, nullptr);
  // With 17 entries left, tile 18 asks for index 17, one past the end. It must leave its name
  // empty and not read there.
  social->achievements.resize(17);
  mm->awardsMenu->Show();
  h->Step(2);
  EXPECT_TRUE(mm->awardsMenu->onScene);
  EXPECT_EQ(tile->GetComponent<AwardInMenu>()->name.get()->text, "");
}

TEST(EconomyRestart, TheAwardBadgeHoldsAcrossARestartUntilTheAwardsScreenOpens) {
  const test_support::TempFolder dir("quillory-awards");
  // Lets one test create the fixture several times by hand. TestBody is pure virtual in the base,
  // so it needs a body. The framework does not call SetUp for these objects, so each run boots
  // itself with the shared folder.
  struct Run : EconomyFlow {
    void TestBody() override {}
  };
  {
    Run run;
    run.Boot(dir.path());
    EXPECT_EQ(run.h->Find("Canvas/MainMenu/Content/Awards/New"), nullptr);
    run.social->ReportAchievemnt("giraffe");
    run.h->Step(2);
    EXPECT_NE(run.h->Find("Canvas/MainMenu/Content/Awards/New"), nullptr);
    run.h->StepSeconds(4);
  }
  {
    Run run;
    run.Boot(dir.path());
    EXPECT_TRUE(run.social->getAchievementByName("giraffe")->isOpen);
    EXPECT_NE(run.h->Find("Canvas/MainMenu/Content/Awards/New"), nullptr) << "the badge outlives the restart";
    ASSERT_TRUE(run.h->Tap("Canvas/MainMenu/Content/Awards"));
    run.h->Step(3);
    EXPECT_EQ(qe::PlayerPrefs::GetInt("newItem"), 0);
    EXPECT_EQ(run.h->Find("Canvas/MainMenu/Content/Awards/New"), nullptr);
  }
  {
    // The third run shows that clearing the badge was saved too, not just done on screen.
    Run run;
    run.Boot(dir.path());
    EXPECT_EQ(run.h->Find("Canvas/MainMenu/Content/Awards/New"), nullptr);
  }
}

TEST_F(EconomyFlow, TheLeaderboardButtonShowsTheLocalBoardWhenNotSignedIn) {
  ASSERT_FALSE(social->platform()->IsAuthenticated());
  ASSERT_TRUE(h->Tap("Canvas/MainMenu/Content/Score"));
  h->Step(3);
  ASSERT_TRUE(mm->awardsMenu->onScene);
  // The manager holds the screen as a plain Menu; the score text exists only on the derived class.
  auto* screen = dynamic_cast<AwardsMenu*>(mm->awardsMenu.get());
  // No achievement has been earned in this game, so the board counts 0 of 18.
  EXPECT_NE(screen->bestScore.get()->text.find("0/18"), std::string::npos) << screen->bestScore.get()->text;
}

TEST_F(EconomyFlow, TheSettingsAwardsButtonShowsTheAwardsScreenWhenNotSignedIn) {
  ASSERT_NE(mm->settingsMenu.get(), nullptr);
  mm->settingsMenu->Show();
  h->StepSeconds(0.5);
  ASSERT_TRUE(h->Tap("Canvas/SettingsMenu/Panel/Awards"));
  h->Step(3);
  EXPECT_TRUE(mm->awardsMenu->onScene);
}

}  // namespace

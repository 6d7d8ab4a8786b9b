// A level scene on its own (no menu scene): the owl, penguin and elephant chain, the loss and
// win decisions of the level controller, the dead line, the countdown.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "game/level/DeadLine.h"
#include "game/level/Elephant.h"
#include "game/level/Item.h"
#include "game/level/LevelTimer.h"
#include "game/level/Owl.h"
#include "game/level/Penguin.h"
#include "game/level/Universe.h"
#include "game/level_support.h"

using namespace level_test;

namespace {

class LevelAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    h = MakeHarness();
    ASSERT_TRUE(h->Load("Level_1_1"));
    h->Step(2);
    u = Universe::instance.get();
    ASSERT_FALSE(u->itemCollected);
    ASSERT_NE(u, nullptr);
    elephant = Comp<Elephant>(*h, "Elephant");
    line = Comp<DeadLine>(*h, "DeadLine");
    ASSERT_NE(elephant, nullptr);
    ASSERT_NE(line, nullptr);
  }
  qe::Rigidbody2D* Body(const char* name) { return Comp<qe::Rigidbody2D>(*h, name); }
  // Off the ground's edge, above the dead line: the body falls in within a second.
  void DropIntoDeadLine(const char* name) {
    qe::Rigidbody2D* rb = Body(name);
    ASSERT_NE(rb, nullptr);
    rb->SetBodyType(qe::RigidbodyType2D::Dynamic);
    rb->SetPosition({14, -5});
    rb->SetVelocity({0, -5});
  }
  uint32_t LevelScene() const { return qe::SceneManager::GetSceneByName("Level_1_1").id; }

  std::unique_ptr<qe::Harness> h;
  Universe* u = nullptr;
  Elephant* elephant = nullptr;
  DeadLine* line = nullptr;
};

TEST_F(LevelAlone, TappedOwlFallsOntoPenguinWhichTumblesIntoTheElephantAndWakesIt) {
  EXPECT_TRUE(u->canTap);  // no screen registry: taps are on from the start
  qe::GameObject* owl = h->Find("Owl");
  ASSERT_TRUE(h->Tap("Owl"));
  h->Step(2);
  EXPECT_FALSE(owl->GetComponent<qe::Rigidbody2D>()->isKinematic());
  ASSERT_TRUE(h->StepUntil([&] { return elephant->preAwakened; }, 180));
  EXPECT_EQ(elephant->otherAnimal.get(), h->Find("Penguin"));
  EXPECT_TRUE(u->itemCollected);  // the penguin tumbled through it
  EXPECT_FALSE(elephant->awakened);
  // Bumped from the left it tips to the right (clockwise), past the threshold within a second.
  int frames = 0;
  ASSERT_TRUE(h->StepUntil([&] { return ++frames, u->isWin; }, 60));
  EXPECT_GE(frames, 6);  // a visible rock, not an instant flip
  EXPECT_TRUE(elephant->awakened);
  EXPECT_LT(h->Find("Elephant")->transform.rotation(), -20);
  h->Step(1);
  EXPECT_TRUE(u->stateDone);
  // It comes to rest on its side.
  h->StepSeconds(4);
  EXPECT_NEAR(std::fabs(h->Find("Elephant")->transform.rotation()), 90, 8);
}


TEST_F(LevelAlone, AListedAnimalInTheDeadLineReloadsTheScene) {
  const uint32_t before = LevelScene();
  const qe::Handle first = Universe::instance.handle();
  DropIntoDeadLine("Penguin");
  ASSERT_TRUE(h->StepUntil([&] { return LevelScene() != before; }, 120));
  h->Step(2);
  ASSERT_TRUE(Universe::instance);
  // Handles, not addresses: the new controller may reuse the old one's memory.
  EXPECT_NE(Universe::instance.handle(), first);
  EXPECT_FALSE(Universe::instance->isLose);  // a fresh controller
}

TEST_F(LevelAlone, AnAnimalNotListedOrABumpedElephantKeepsTheLevel) {
  const uint32_t before = LevelScene();
  line->animals.clear();
  line->animals.push_back(h->Find("Owl"));
  DropIntoDeadLine("Penguin");  // not listed any more
  h->StepSeconds(1.5);
  EXPECT_FALSE(u->isLose);
  elephant->preAwakened = true;  // bumped: the dead line is disarmed
  DropIntoDeadLine("Owl");
  h->StepSeconds(1.5);
  EXPECT_FALSE(u->isLose);
  EXPECT_EQ(LevelScene(), before);
}

TEST_F(LevelAlone, ADelayedLossWaitsItsTimeAndABumpInBetweenCancelsIt) {
  line->animals.clear();
  line->timerAnimals = {qe::ObjRef(h->Find("Penguin")), qe::ObjRef(h->Find("Owl"))};
  line->time = 2;
  DropIntoDeadLine("Penguin");
  ASSERT_TRUE(h->StepUntil([&] { return Body("Penguin")->position().y < -7.5f; }, 90));
  h->StepSeconds(1.5);
  EXPECT_FALSE(u->isLose);
  elephant->preAwakened = true;  // the bump comes before the delay is over
  h->StepSeconds(1.5);
  EXPECT_FALSE(u->isLose);
  EXPECT_FALSE(u->stateDone);
}

TEST_F(LevelAlone, ADelayedLossWithoutABumpLosesAfterItsTime) {
  line->animals.clear();
  line->timerAnimals = {qe::ObjRef(h->Find("Penguin"))};
  line->time = 1;
  const uint32_t before = LevelScene();
  DropIntoDeadLine("Penguin");
  int frames = 0;
  ASSERT_TRUE(h->StepUntil([&] { return ++frames, LevelScene() != before; }, 200));
  EXPECT_GT(frames, 60);  // the fall, then a whole second
}

TEST_F(LevelAlone, QueuedAnimalsLoseOnlyOnceAllHaveEntered) {
  line->animals.clear();
  qe::GameObject* owl = h->Find("Owl");
  qe::GameObject* penguin = h->Find("Penguin");
  line->queAnimals = {qe::ObjRef(owl), qe::ObjRef(penguin)};
  line->time = 1;
  DropIntoDeadLine("Owl");
  h->StepSeconds(1.0);
  // The owl once more: still only one of the two.
  Body("Owl")->SetPosition({14, -5});
  h->StepSeconds(2.0);
  EXPECT_EQ(line->_queAnimals.size(), 1u);
  EXPECT_FALSE(u->isLose);
  const uint32_t before = LevelScene();
  DropIntoDeadLine("Penguin");
  ASSERT_TRUE(h->StepUntil([&] { return LevelScene() != before; }, 200));
}

TEST_F(LevelAlone, WinAndLossInOneFrameIsAWin) {
  const uint32_t before = LevelScene();
  const qe::Handle first = Universe::instance.handle();
  u->isWin = true;
  u->isLose = true;
  h->Step(1);
  EXPECT_TRUE(u->stateDone);
  h->Step(5);
  EXPECT_EQ(LevelScene(), before);
  EXPECT_EQ(Universe::instance.handle(), first);
}

TEST_F(LevelAlone, TheRKeyReloadsALevelRunOnItsOwn) {
  const uint32_t before = LevelScene();
  ASSERT_TRUE(h->PressKey("R"));
  h->Step(3);
  EXPECT_NE(LevelScene(), before);
  EXPECT_TRUE(qe::SceneManager::GetSceneByName("Level_1_1").isLoaded());
}

TEST_F(LevelAlone, CountdownStartsOnTheFirstTapAndStandsStillAtTimeScaleZero) {
  auto* timer = Comp<LevelTimer>(*h, "LevelTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->gameObject()->activeSelf());  // no HUD: the level shows its own label
  EXPECT_EQ(u->currTimer, 10);
  h->StepSeconds(3);
  EXPECT_EQ(u->currTimer, 10);
  ASSERT_TRUE(h->Tap("Owl"));  // the owl carries the first-tap marker
  h->Step(1);
  EXPECT_TRUE(u->firstTap);
  h->StepSeconds(1.05);
  EXPECT_EQ(u->currTimer, 9);
  EXPECT_EQ(timer->text->text, "9");
  qe::Time::SetTimeScale(0);
  h->StepSeconds(3);
  EXPECT_EQ(u->currTimer, 9);
  qe::Time::SetTimeScale(1);
  h->StepSeconds(2.0);
  EXPECT_EQ(u->currTimer, 7);
  // A second tap does not start a second countdown.
  ASSERT_TRUE(h->Tap("Owl"));
  h->StepSeconds(2.0);
  EXPECT_EQ(u->currTimer, 5);
}

TEST_F(LevelAlone, CountdownStopsAtZero) {
  u->currTimer = 2;
  u->StartTimer();
  h->StepSeconds(5);
  EXPECT_EQ(u->currTimer, 0);
}

TEST_F(LevelAlone, TheItemIsNotCollectedOnceTheLevelIsDecided) {
  auto* item = Comp<Item>(*h, "Item");
  ASSERT_NE(item, nullptr);
  u->stateDone = true;
  qe::Rigidbody2D* rb = Body("Penguin");
  rb->SetPosition(item->transform().position());
  h->Step(3);
  EXPECT_FALSE(item->collected);
  EXPECT_FALSE(u->itemCollected);
  u->stateDone = false;
  rb->SetPosition({-3, -1.9f});
  h->Step(3);
  rb->SetPosition(item->transform().position());
  h->Step(3);
  EXPECT_TRUE(item->collected);
  EXPECT_TRUE(u->itemCollected);
}

TEST_F(LevelAlone, AnUncollectedItemShowsItsMissedPoseAtTheWin) {
  auto* item = Comp<Item>(*h, "Item");
  u->isWin = true;
  h->Step(2);
  EXPECT_EQ(item->ani->GetInteger("state"), 4);
}

}  // namespace

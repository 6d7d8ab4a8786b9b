// Level objects in a level run on its own: coins and their store keys, the way-point mover,
// stage decor, the tutorial steps.
#include <gtest/gtest.h>

#include <vector>

#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/level/Background.h"
#include "game/level/Coin.h"
#include "game/level/CoinExplosion.h"
#include "game/level/Cow.h"
#include "game/level/DeadLine.h"
#include "game/level/MoveObjectByPoints.h"
#include "game/level/Suit.h"
#include "game/level/Tutorial.h"
#include "game/level/Universe.h"
#include "game/level/Zebra.h"
#include "game/level_support.h"
#include "game/progress/Progress.h"

using namespace level_test;

namespace {

TEST(CoinKey, InvariantGeneralFormatOfSevenDigits) {
  const std::pair<float, const char*> cases[] = {
      {1.5f, "1.5"},       {-2.0f, "-2"},          {0.0f, "0"},        {-0.0f, "0"},     {0.1f, "0.1"},
      {123.4567f, "123.4567"}, {1234567.0f, "1234567"}, {3.14159265f, "3.141593"}, {10000000.0f, "1E+07"},
      {0.00001f, "1E-05"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(Coin::FloatText(v), text) << v;
  EXPECT_EQ(Coin::KeyFor(true, 2, 13, {1.5f, -2}), "CoinCollected_2_13_1.5--2");
  EXPECT_EQ(Coin::KeyFor(false, 0, 0, {1.5f, -2}), "CoinCollected__1.5--2");
}

class LevelObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    h = MakeHarness();
    ASSERT_TRUE(h->Load("Level_1_1"));
    h->Step(2);
    u = Universe::instance.get();
    ASSERT_NE(u, nullptr);
  }
  std::unique_ptr<qe::Harness> h;
  Universe* u = nullptr;
};

TEST_F(LevelObjects, ACoinPaysTwoHundredTheFirstTimeAndTwentyLater) {
  qe::Rigidbody2D* penguin = Comp<qe::Rigidbody2D>(*h, "Penguin");
  const qe::Vec2 at{-6, -1.9f};
  const int32_t start = Progress::Coins();
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play);
    qe::GameObject* coin = qe::InstantiatePrefab("level/Coin", at, 0);
    ASSERT_NE(coin, nullptr);
    h->Step(1);
    auto* c = coin->GetComponent<Coin>();
    EXPECT_EQ(c->coinPrefs, "CoinCollected__-6--1.9");
    EXPECT_EQ(c->collected, play == 1);
    EXPECT_EQ(coin->Find("Full")->activeSelf(), play == 0);
    EXPECT_EQ(coin->Find("Droplet")->activeSelf(), play == 1);
    penguin->SetPosition(at);
    h->Step(2);
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_EQ(qe::PlayerPrefs::GetInt("CoinCollected__-6--1.9"), 1);
    EXPECT_EQ(Progress::Coins(), start + (play == 0 ? 200 : 220));
    qe::GameObject* burst = c->c.get();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->parent(), u->gameObject());
    EXPECT_EQ(burst->Find("Coins200")->activeSelf(), play == 0);
    EXPECT_EQ(burst->Find("Coins20")->activeSelf(), play == 1);
    h->StepSeconds(1.1);
    EXPECT_FALSE(c->c) << "the burst goes after a second";
    penguin->SetPosition({-3, -1.9f});
    h->Step(2);
  }
}

TEST_F(LevelObjects, ASensorOnlyTouchPaysNothing) {
  qe::GameObject* zebra = qe::InstantiatePrefab("level/Zebra", {-6, 3}, 0);
  qe::GameObject* coin = qe::InstantiatePrefab("level/Coin", {6, -1.9f}, 0);
  h->Step(1);
  const int32_t start = Progress::Coins();
  auto* feet = zebra->Find("Feet")->GetComponent<qe::Collider2D>();
  ASSERT_TRUE(feet->isTrigger());
  coin->GetComponent<Coin>()->OnTriggerEnter2D(feet);
  // Not an animal at all: nothing either.
  coin->GetComponent<Coin>()->OnTriggerEnter2D(h->Find("Ground")->GetComponent<qe::Collider2D>());
  h->Step(1);
  EXPECT_TRUE(coin->activeSelf());
  EXPECT_EQ(Progress::Coins(), start);
}

TEST_F(LevelObjects, CoinsVanishAtTheWin) {
  qe::GameObject* coin = qe::InstantiatePrefab("level/Coin", {6, 2}, 0);
  h->Step(1);
  u->isWin = true;
  h->Step(2);
  EXPECT_FALSE(coin->activeSelf());
}

TEST(CoinBurst, SmallAndBigCredit) {
  auto h = MakeHarness();
  ASSERT_TRUE(h->Load("Level_1_1"));
  h->Step(1);
  qe::GameObject* fx = qe::InstantiatePrefab("level/CoinExplosion", {0, 0}, 0);
  ASSERT_NE(fx, nullptr);
  const int32_t start = Progress::Coins();
  fx->SendMessage("Big");
  EXPECT_EQ(Progress::Coins(), start + 200);
  EXPECT_TRUE(fx->Find("Coins200")->activeSelf());
  fx->SendMessage("Small");
  EXPECT_EQ(Progress::Coins(), start + 220);
  EXPECT_TRUE(fx->Find("Coins20")->activeSelf());
  EXPECT_FALSE(fx->Find("Coins200")->activeSelf());
}

TEST(Mover, VisitsStartAndEveryPointInTurnRestingAtEach) {
  auto h = MakeHarness();
  ASSERT_TRUE(h->Load("Test_Mover"));
  h->Step(1);
  auto* mover = Comp<MoveObjectByPoints>(*h, "Mover");
  ASSERT_NE(mover, nullptr);
  ASSERT_EQ(mover->points.size(), 3u);
  EXPECT_FALSE(h->FindAny("P0")->activeSelf());  // markers are hidden in play
  struct Rest {
    qe::Vec2 at;
    int frames = 0;
    int start = 0;
  };
  std::vector<Rest> rests;
  bool resting = false;
  for (int f = 0; f < 60 * 9; ++f) {
    h->Step(1);
    if (mover->inPont && !resting) rests.push_back({mover->transform().position(), 0, f});
    if (mover->inPont) ++rests.back().frames;
    resting = mover->inPont;
  }
  // From the start it heads for point 0; the start gets its rest when the loop comes back.
  // A point is reached within 0.1 and the step's velocity still applies: up to 0.2 past it.
  const qe::Vec2 expected[] = {{3, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 3}};
  ASSERT_GE(rests.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE((rests[i].at - expected[i]).Length(), 0.21f) << rests[i].at.x << "," << rests[i].at.y;
    EXPECT_NEAR(rests[i].frames, 30, 2);  // half a second
  }
  // Three units between points at 5 units per second: 0.6 s of travel after each rest.
  for (size_t i = 1; i < 6; ++i) EXPECT_NEAR(rests[i].start - rests[i - 1].start - rests[i - 1].frames, 36, 3) << i;
}

TEST(Mover, APointListOfNothingKeepsItStill) {
  auto h = MakeHarness();
  ASSERT_TRUE(h->Load("Test_Mover"));
  auto* mover = Comp<MoveObjectByPoints>(*h, "Mover");
  qe::GameObject* go = qe::InstantiatePrefab("level/Mover", {5, 5}, 0);
  auto* m2 = go->GetComponent<MoveObjectByPoints>();
  EXPECT_TRUE(m2->points.empty());
  h->Step(60);
  EXPECT_NEAR(go->transform.position().x, 5, 1e-4);
  EXPECT_NE(mover, nullptr);
}

// Decor groups: one object per list, named after its list.
struct Decor {
  Suit* suit;
  std::vector<qe::GameObject*> groups;  // clear, wildwest, pirates, snow, halloween, christmass, space
  std::string On() const {
    std::string s;
    for (auto* g : groups) s += g->activeSelf() ? '1' : '0';
    return s;
  }
  void AllOn() {
    for (auto* g : groups) g->SetActive(true);
  }
};

Decor MakeDecor() {
  Decor d;
  qe::GameObject* go = qe::CreateGameObject("Decor");
  d.suit = go->AddComponent<Suit>();
  std::vector<qe::ObjRef>* lists[] = {&d.suit->clear, &d.suit->wildwest, &d.suit->pirates, &d.suit->snow,
                                      &d.suit->halloween, &d.suit->christmass, &d.suit->space};
  for (auto* list : lists) {
    qe::GameObject* g = qe::CreateGameObject("Group", go);
    list->push_back(g);
    d.groups.push_back(g);
  }
  return d;
}

TEST_F(LevelObjects, SuitWithoutTheGameManagerFollowsItsOwnTheme) {
  Decor d = MakeDecor();
  const std::pair<int, const char*> cases[] = {{0, "1000000"}, {1, "1000000"}, {2, "1100000"}, {3, "1010000"},
                                               {4, "1001000"}, {5, "1000100"}, {6, "0000001"}, {9, "1000000"}};
  for (auto [theme, on] : cases) {
    d.AllOn();
    d.suit->suit = theme;
    h->Step(1);
    EXPECT_EQ(d.On(), on) << "suit " << theme;
  }
}

TEST_F(LevelObjects, SuitFollowsTheStageWithTheGameManager) {
  Decor d = MakeDecor();
  qe::GameObject* gmObject = qe::CreateGameObject("GameManager");
  auto* gm = gmObject->AddComponent<GameManager>();
  ASSERT_EQ(GameManager::instance.get(), gm);
  d.suit->suit = 3;  // ignored while a game manager exists
  // Stages 2 to 5 leave the plain group as it is; 7 changes nothing.
  const std::pair<int, const char*> cases[] = {{1, "1000000"}, {2, "1100000"}, {3, "1010000"}, {4, "1001000"},
                                               {5, "1000100"}, {6, "0000001"}, {7, "1111111"}};
  for (auto [stage, on] : cases) {
    d.AllOn();
    gm->currentStage = stage;
    h->Step(1);
    EXPECT_EQ(d.On(), on) << "stage " << stage;
  }
  d.AllOn();
  d.groups[0]->SetActive(false);
  gm->currentStage = 3;
  h->Step(1);
  EXPECT_EQ(d.On(), "0010000");
  qe::Destroy(gmObject);
  h->Step(1);
}

TEST_F(LevelObjects, TutorialStepsShowAfterTheirDelayAndAdvanceOnTaps) {
  qe::GameObject* hint0 = qe::CreateGameObject("Hint0");
  qe::GameObject* hint1 = qe::CreateGameObject("Hint1");
  hint0->SetActive(false);
  hint1->SetActive(true);
  auto* step0 = h->Find("Owl")->AddComponent<Tutorial>();
  step0->isActive = true;
  step0->tutorial = hint0;
  step0->delay = 30;
  auto* step1 = h->Find("Penguin")->AddComponent<Tutorial>();
  step1->isActive = true;
  step1->tutorial = hint1;
  step1->quie = 1;
  h->Step(30);
  EXPECT_FALSE(hint0->activeSelf());
  EXPECT_FALSE(hint1->activeSelf());  // not its step yet
  h->Step(1);
  EXPECT_TRUE(hint0->activeSelf());  // the 31st frame
  // A tap on the later step's object does nothing to the tutorial.
  ASSERT_TRUE(h->Tap("Penguin"));
  h->Step(2);
  EXPECT_EQ(u->tutorialQue, 0);
  // Taps off: the current step does not advance either.
  u->canTap = false;
  ASSERT_TRUE(h->Tap("Owl"));
  h->Step(2);
  EXPECT_EQ(u->tutorialQue, 0);
  u->canTap = true;
  ASSERT_TRUE(h->Tap("Owl"));
  h->Step(2);
  EXPECT_EQ(u->tutorialQue, 1);
  EXPECT_FALSE(hint0->activeSelf());
  EXPECT_TRUE(hint1->activeSelf());
  EXPECT_FALSE(h->Find("Owl")->GetComponent<qe::Rigidbody2D>()->isKinematic());  // the owl's own tap too
}

TEST_F(LevelObjects, BackgroundSetLeavesExactlyOneBackdropOn) {
  qe::GameObject* go = qe::CreateGameObject("Backdrops");
  std::vector<qe::GameObject*> backdrops;
  for (int i = 0; i < 7; ++i) backdrops.push_back(qe::CreateGameObject("Backdrop", go));
  go->SetActive(false);
  auto* bg = go->AddComponent<Background>();
  for (auto* b : backdrops) bg->backgrounds.push_back(b);
  go->SetActive(true);  // wakes: the menu backdrop
  auto on = [&] {
    std::string s;
    for (auto* b : backdrops) s += b->activeSelf() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(on(), "1000000");
  Background::Set(3);
  EXPECT_EQ(on(), "0001000");
}

}  // namespace

namespace {

// The cow's colliders sit on its two form children: each form counts as the cow for the item,
// a coin and a dead line that lists it.
TEST_F(LevelObjects, EitherFormOfTheCowTakesTheItemAndACoinAndFallsIntoADeadLine) {
  for (const bool square : {false, true}) {
    SCOPED_TRACE(square ? "square" : "round");
    ASSERT_TRUE(h->Load("Level_1_1"));
    h->Step(2);
    u = Universe::instance.get();
    qe::GameObject* cow = qe::InstantiatePrefab("level/Cow", {-6, 3}, 0);
    ASSERT_NE(cow, nullptr);
    h->Step(1);
    if (square) cow->GetComponent<Cow>()->OnMouseDown();  // a tap turns it square
    h->Step(3);
    qe::GameObject* form = cow->Find(square ? "Square" : "Round");
    ASSERT_TRUE(form->activeSelf());
    auto* body = cow->GetComponent<qe::Rigidbody2D>();

    // Away from the elephant: a bump would disarm the dead line.
    h->Find("Item")->transform.SetPosition({-6, 2});
    body->SetPosition({-6, 2});
    h->Step(2);
    EXPECT_TRUE(u->itemCollected);

    qe::GameObject* coin = qe::InstantiatePrefab("level/Coin", {-6, 0}, 0);
    h->Step(1);
    body->SetPosition({-6, 0});
    h->Step(2);
    EXPECT_FALSE(coin->activeSelf()) << "the coin was not taken";

    auto* line = h->Find("DeadLine")->GetComponent<DeadLine>();
    line->animals.push_back(qe::ObjRef(form));
    body->SetPosition(h->Find("DeadLine")->transform.position());
    // The loss restarts the level: read the flag before the controller goes.
    const qe::Ref<Universe> level(u);
    bool lost = false;
    for (int f = 0; f < 4 && level && !lost; ++f) {
      h->Step(1);
      lost = level && level->isLose;
    }
    EXPECT_TRUE(lost);
  }
}

}  // namespace

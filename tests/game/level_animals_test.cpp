// The animals' reactions in a level run on its own: the zebra's jump and its ground sensor, the
// cow's forms, the penguin's spin, the elephant's achievement names, animals that fell off.
#include <gtest/gtest.h>

#include "engine/physics/Collision2D.h"
#include "game/level/Cow.h"
#include "game/level/Elephant.h"
#include "game/level/Giraffe.h"
#include "game/level/Owl.h"
#include "game/level/Penguin.h"
#include "game/level/Universe.h"
#include "game/level/Zebra.h"
#include "game/level_support.h"

using namespace level_test;

namespace {

// Each test runs Level_1_1 in a harness of its own. The pointer u belongs to that level, so a test
// that loads another one reads Universe::instance again.
class Animals : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can use h and u without
  // checking them.
  void SetUp() override {
    h = MakeHarness();
    ASSERT_TRUE(h->Load("Level_1_1"));
    h->Step(2);
    u = Universe::instance.get();
    ASSERT_NE(u, nullptr);
  }
  // ASSERT macros return without a value and cannot be used in a function that returns a pointer,
  // so a missing prefab is reported here and null is still handed back.
  qe::GameObject* Spawn(const char* prefab, qe::Vec2 at) {
    qe::GameObject* go = qe::InstantiatePrefab(prefab, at, 0);
    EXPECT_NE(go, nullptr) << prefab;
    return go;
  }
  std::unique_ptr<qe::Harness> h;
  Universe* u = nullptr;
};

TEST_F(Animals, ZebraJumpsOnlyFromTheGroundAboutOneToTwoBodyHeights) {
  qe::GameObject* go = Spawn("level/Zebra", {-6, -1.95f});
  auto* zebra = go->GetComponent<Zebra>();
  auto* rb = go->GetComponent<qe::Rigidbody2D>();
  // Gives the zebra time to settle, so that the height read below is its resting height.
  h->Step(20);
  ASSERT_TRUE(zebra->isCanJump);
  EXPECT_EQ(zebra->ani->GetInteger("state"), 0);
  const float ground = rb->position().y;
  ASSERT_TRUE(h->Tap("Zebra"));
  h->Step(10);
  EXPECT_FALSE(zebra->isCanJump);  // the sensor left the ground
  EXPECT_EQ(zebra->ani->GetInteger("state"), 3);
  // A tap in the air does nothing.
  const float vyBefore = rb->velocity().y;
  ASSERT_TRUE(h->Tap("Zebra"));
  h->Step(2);
  // With gravity alone the upward speed keeps dropping; a second jump would have raised it.
  EXPECT_LT(rb->velocity().y, vyBefore);
  float top = ground;
  // The predicate also records the highest point as it is evaluated on the way, and the wait ends
  // when the sensor finds ground again.
  ASSERT_TRUE(h->StepUntil([&] { top = std::max(top, rb->position().y); return zebra->isCanJump; }, 180));
  EXPECT_GE(top - ground, 1.0f);  // body height 1
  EXPECT_LE(top - ground, 2.2f);
  EXPECT_EQ(zebra->ani->GetInteger("state"), 0);
  // Landed: it may jump again.
  h->Step(10);
  ASSERT_TRUE(h->Tap("Zebra"));
  h->Step(10);
  EXPECT_GT(rb->position().y, ground + 0.3f);
}

TEST_F(Animals, CoinsItemsAndTheDeadLineAreNotGround) {
  qe::GameObject* go = Spawn("level/Zebra", {-6, -1.95f});
  auto* zebra = go->GetComponent<Zebra>();
  h->Step(20);
  // In its flight path: a coin, the item and a (harmless) dead line.
  Spawn("level/Coin", {-6, -1.1f});
  Spawn("level/Item", {-6, -0.6f});
  qe::GameObject* line = Spawn("level/DeadLine", {-6, 0.0f});
  line->transform.SetLocalScale({0.3f, 1});
  h->Step(1);
  ASSERT_TRUE(h->Tap("Zebra"));
  // The first steps carry the sensor clear of the real ground, where isCanJump may still be true,
  // before the watch begins.
  h->Step(3);
  bool regained = false;
  for (int f = 0; f < 40; ++f) {
    h->Step(1);
    // The watch has to end at the apex, because on the way down the real ground rightly sets
    // isCanJump again.
    if (go->GetComponent<qe::Rigidbody2D>()->velocity().y < 0) break;  // the apex
    regained |= zebra->isCanJump;
  }
  EXPECT_FALSE(regained);
  EXPECT_FALSE(u->isLose);
  // The rule is also asked directly, so it is checked even if the flight never touched the line.
  EXPECT_FALSE(Zebra::CountsAsGround(line->GetComponent<qe::Collider2D>()));
  EXPECT_TRUE(Zebra::CountsAsGround(h->Find("Ground")->GetComponent<qe::Collider2D>()));
}

TEST_F(Animals, ZebraIgnoresTapsWhileTapsAreOff) {
  qe::GameObject* go = Spawn("level/Zebra", {-6, -1.95f});
  h->Step(20);
  const float y = go->transform.position().y;
  u->canTap = false;
  // Tap still reports a hit while taps are off; it is the animal that must look at canTap and
  // ignore it.
  ASSERT_TRUE(h->Tap("Zebra"));
  h->Step(15);
  EXPECT_NEAR(go->transform.position().y, y, 0.02f);
}

// State 0 goes with the round form and state 3 with the square one, and each tap swaps which child
// object is active.
TEST_F(Animals, CowFlipsBetweenItsRoundAndSquareForms) {
  qe::GameObject* go = Spawn("level/Cow", {-6, -1.9f});
  auto* cow = go->GetComponent<Cow>();
  h->Step(5);
  qe::GameObject* round = go->Find("Round");
  qe::GameObject* square = go->Find("Square");
  EXPECT_EQ(cow->state, 0);
  EXPECT_TRUE(round->activeSelf());
  EXPECT_FALSE(square->activeSelf());
  ASSERT_TRUE(h->Tap("Cow"));
  h->Step(3);
  EXPECT_TRUE(cow->isSquare);
  EXPECT_EQ(cow->state, 3);
  EXPECT_FALSE(round->activeSelf());
  EXPECT_TRUE(square->activeSelf());
  // The hidden form's collider must not stay attached, or the cow would collide with both shapes
  // at once.
  ASSERT_EQ(go->GetComponent<qe::Rigidbody2D>()->attachedColliders().size(), 1u);  // one solid collider
  ASSERT_TRUE(h->Tap("Cow"));
  h->Step(3);
  EXPECT_FALSE(cow->isSquare);
  EXPECT_TRUE(round->activeSelf());
  u->canTap = false;
  ASSERT_TRUE(h->Tap("Cow"));
  h->Step(3);
  EXPECT_FALSE(cow->isSquare);
}

TEST_F(Animals, ASquareCowStartsSquare) {
  qe::GameObject* go = Spawn("level/Cow", {-6, -1.9f});
  auto* cow = go->GetComponent<Cow>();
  cow->isSquare = true;
  // The flag is set on a cow that has already been spawned, so Awake is called by hand to take it
  // up, as for a cow authored square.
  cow->Awake();
  h->Step(3);
  EXPECT_EQ(cow->state, 3);
  EXPECT_TRUE(go->Find("Square")->activeSelf());
}

// A bumper of the given side, handed straight to the penguin's contact hook.
qe::Collision2D HitFrom(qe::GameObject* bumper) {
  // Only the object is filled in, so the reactions tested with this contact come from the bumper's
  // own tag, name and position.
  qe::Collision2D c;
  c.gameObject = bumper;
  return c;
}

TEST_F(Animals, PenguinSpinsAwayFromEachHitOrAlwaysItsFirstWay) {
  struct Case {
    bool fixDirection;
    float secondSign;  // the spin after a hit from the right, then one from the left
  } cases[] = {{false, -1}, {true, +1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixDirection ? "fixDirection" : "free");
    qe::GameObject* go = Spawn("level/Penguin", {-6, 3});
    auto* penguin = go->GetComponent<Penguin>();
    auto* rb = go->GetComponent<qe::Rigidbody2D>();
    // Without gravity the penguin stays in the air, where no contact with the ground can change
    // its spin.
    rb->SetGravityScale(0);
    penguin->fixDirection = c.fixDirection;
    qe::GameObject* bumper = qe::CreateGameObject("Bumper");
    bumper->tag = "Animals";
    bumper->transform.SetPosition({-5, 3});  // on the right
    penguin->OnCollisionEnter2D(HitFrom(bumper));
    h->Step(2);
    EXPECT_GT(rb->angularVelocity(), 0);  // counter-clockwise, away from the right
    bumper->transform.SetPosition({-7, 3});  // on the left
    penguin->OnCollisionEnter2D(HitFrom(bumper));
    h->Step(2);
    // Multiplying by the expected sign lets one check serve both cases: the free penguin now spins
    // clockwise, a negative speed times -1, while the fixed one keeps its first, positive
    // direction.
    EXPECT_GT(rb->angularVelocity() * c.secondSign, 0);
    // Not an animal: no spin.
    rb->SetAngularVelocity(0);
    bumper->tag = "";
    penguin->OnCollisionEnter2D(HitFrom(bumper));
    h->Step(2);
    EXPECT_NEAR(rb->angularVelocity(), 0, 1e-3);
    // Both objects are gone before the next case spawns its own in the same place.
    qe::Destroy(go);
    qe::Destroy(bumper);
    h->Step(1);
  }
}

// Names match on a case-sensitive part, so "BigCow" gives "cow" but "pig" gives nothing. Where two
// animals fit, a fixed order decides: "PigOwl" gives "pig" and "OwlCow" gives "owl". No match
// gives an empty string, not null.
TEST(ElephantAchievement, TheBumpingAnimalsNameFirstMatchWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"Pig", "pig"},         {"Owl (2)", "owl"},         {"Zebra", "sebra"},  {"BigCow", "cow"},
      {"Giraffe", "giraffe"}, {"Penguin_1", "penguin"}, {"PigOwl", "pig"},   {"OwlCow", "owl"},
      {"Box", ""},            {"pig", ""},
  };
  for (auto [name, achievement] : cases) EXPECT_STREQ(Elephant::AchievementFor(name), achievement) << name;
}

// The tilt alone wakes the elephant and wins the level; preAwakened, which a bump sets, stays
// false.
TEST_F(Animals, AnElephantTippedWithoutABumpStillWins) {
  auto* e = Comp<Elephant>(*h, "Elephant");
  e->body()->SetRotation(-30);
  h->Step(2);
  EXPECT_TRUE(e->awakened);
  EXPECT_FALSE(e->preAwakened);
  EXPECT_TRUE(u->isWin);
  EXPECT_EQ(e->ani->GetInteger("state"), 4);
}

TEST_F(Animals, ABumpsTorqueAloneTipsTheElephantAwayOntoItsSide) {
  for (float side : {-1.0f, 1.0f}) {
    SCOPED_TRACE(side);
    ASSERT_TRUE(h->Load("Level_1_2"));
    h->Step(3);
    auto* e = Comp<Elephant>(*h, "Elephant");
    // The bumper is a bare object without a collider, so nothing but the hook can move the
    // elephant.
    e->body()->SetPosition({-6, -1.74f});  // room on both sides
    h->Step(1);
    qe::GameObject* bumper = qe::CreateGameObject("Pig");
    bumper->tag = "Animals";
    bumper->transform.SetPosition(e->transform().position() + qe::Vec2{side * 1.5f, 0});
    e->OnCollisionEnter2D(HitFrom(bumper));  // no push: only the reaction's torque
    int frames = 0;
    // The instance is read afresh on every step because the level loaded above has its own
    // Universe.
    ASSERT_TRUE(h->StepUntil([&] { return ++frames, Universe::instance->isWin; }, 60));
    EXPECT_LE(frames, 60);
    h->StepSeconds(3);
    // Away from the bumper: a bumper on the right turns it counter-clockwise.
    EXPECT_NEAR(e->transform().rotation(), -side * -90, 6);
  }
}

TEST_F(Animals, AGiraffeToppleOnceAwayFromTheBumperAndNotAfterTheWin) {
  qe::GameObject* go = Spawn("level/Giraffe", {-6, -1.1f});
  auto* giraffe = go->GetComponent<Giraffe>();
  h->Step(5);
  qe::GameObject* bumper = qe::CreateGameObject("Pig");
  bumper->tag = "Animals";
  bumper->transform.SetPosition({-5, -1});  // on the right
  giraffe->OnCollisionEnter2D(HitFrom(bumper));
  // The hook sets isFall at once, before any step; the turning itself takes the two seconds that
  // follow.
  EXPECT_TRUE(giraffe->isFall);
  h->StepSeconds(2);
  EXPECT_EQ(giraffe->ani->GetInteger("state"), 3);
  EXPECT_GT(go->transform.rotation(), 60);  // over, counter-clockwise, its long body on the ground
  // After the win a fresh giraffe no longer topples.
  qe::GameObject* other = Spawn("level/Giraffe", {6, -1.1f});
  h->Step(2);
  // The win is set by hand, so the only thing that differs for the second giraffe is the state of
  // the level.
  u->isWin = true;
  other->GetComponent<Giraffe>()->OnCollisionEnter2D(HitFrom(bumper));
  h->StepSeconds(1);
  EXPECT_FALSE(other->GetComponent<Giraffe>()->isFall);
  EXPECT_NEAR(other->transform.rotation(), 0, 1);
}

TEST_F(Animals, AHeadOnBumpGivesNoTorque) {
  auto* e = Comp<Elephant>(*h, "Elephant");
  auto* rb = e->body();
  rb->SetGravityScale(0);
  qe::GameObject* bumper = qe::CreateGameObject("Pig");
  bumper->tag = "Animals";
  // The same x as the elephant leaves no side to turn away from, so the bump counts and changes
  // the state but adds no spin.
  bumper->transform.SetPosition({e->transform().position().x, 3});
  e->OnCollisionEnter2D(HitFrom(bumper));
  h->Step(2);
  EXPECT_TRUE(e->preAwakened);
  EXPECT_EQ(e->ani->GetInteger("state"), 3);
  EXPECT_NEAR(rb->angularVelocity(), 0, 1e-3);
  // A second bump changes nothing.
  bumper->transform.SetPosition({0, 3});
  e->OnCollisionEnter2D(HitFrom(bumper));
  h->Step(2);
  EXPECT_NEAR(rb->angularVelocity(), 0, 1e-3);
  EXPECT_EQ(e->otherAnimal.get(), bumper);
}

// The limit is tried from both sides: at -49 the animal stays active, and at -50.5 it is turned
// off.
TEST_F(Animals, AnAnimalBelowMinusFiftyIsTurnedOff) {
  qe::GameObject* penguin = h->Find("Penguin");
  penguin->GetComponent<qe::Rigidbody2D>()->SetPosition({30, -49});
  h->Step(1);
  EXPECT_TRUE(penguin->activeSelf());
  penguin->GetComponent<qe::Rigidbody2D>()->SetPosition({30, -50.5f});
  h->Step(2);
  EXPECT_FALSE(penguin->activeSelf());
}

TEST_F(Animals, TheOwlIgnoresTapsWhileTapsAreOffAndOnceReleased) {
  qe::GameObject* owl = h->Find("Owl");
  auto* rb = owl->GetComponent<qe::Rigidbody2D>();
  u->canTap = false;
  ASSERT_TRUE(h->Tap("Owl"));
  h->Step(5);
  // The owl hangs as a kinematic body until a tap releases it, so still being kinematic shows that
  // the tap was ignored.
  EXPECT_TRUE(rb->isKinematic());
  u->canTap = true;
  ASSERT_TRUE(h->Tap("Owl"));
  h->Step(3);
  EXPECT_FALSE(rb->isKinematic());
  EXPECT_EQ(owl->GetComponent<Animal>()->ani->GetInteger("state"), 3);
}

TEST_F(Animals, AHeavyOwlWeighsThreeTimesItsAreaWhenReleased) {
  auto* owl = Comp<Owl>(*h, "Owl");
  // Set before the tap because the weight is applied on release.
  owl->isHeavy = true;
  auto* rb = owl->body();
  ASSERT_TRUE(h->Tap("Owl"));
  h->Step(2);
  const float r = owl->GetComponent<qe::CircleCollider2D>()->radius();
  // Mass is density times the circle's area, here with a density of 3: a radius of 0.5 would give
  // 3 * 3.1416 * 0.25, about 2.36.
  EXPECT_NEAR(rb->mass(), 3 * qe::Mathf::PI * r * r, 0.01f);
}

}  // namespace

// Contacts and triggers: once per touch on both sides, after the step, in creation order,
// with the velocities from before the impact; exits when something is turned off or dies.
#include <algorithm>

#include <box2d/box2d.h>

#include "engine/physics_support.h"

using namespace qe;
using physics_test::ContactProbe;
using physics_test::Heard;
using physics_test::PhysicsTest;

namespace {

// Only the lines that mention `who` first.
std::vector<std::string> HeardBy(const std::string& who) {
  std::vector<std::string> out;
  for (const std::string& s : Heard())
    if (s.rfind(who + " ", 0) == 0) out.push_back(s);
  return out;
}

TEST_F(PhysicsTest, CollisionEntersOnceOnEachSideWithTheOtherAndItsSpeedBeforeImpact) {
  GameObject* ground = Ground();
  auto* gp = ground->AddComponent<ContactProbe>();
  GameObject* ball = Make("Ball", {0, 3}, "Animals");
  Body(ball);
  Circle(ball);
  Box(ball, {0.9f, 0.9f});  // a second solid collider on the same body: still one touch
  auto* bp = ball->AddComponent<ContactProbe>();
  StepPhysics(150);

  EXPECT_EQ(bp->enters, 1);
  EXPECT_EQ(gp->enters, 1);
  EXPECT_EQ(bp->exits + gp->exits, 0);
  EXPECT_EQ(bp->lastOther, "Ground");
  EXPECT_EQ(bp->lastOtherTag, "Ground");
  EXPECT_EQ(gp->lastOther, "Ball");
  EXPECT_EQ(gp->lastOtherTag, "Animals");
  // Speed just before the impact (about 7 m/s after 2.5 m), not after it was solved.
  EXPECT_LT(bp->lastEnter.velocity.y, -6.5f);
  EXPECT_EQ(bp->lastEnter.otherVelocity, (Vec2{0, 0}));
  EXPECT_EQ(bp->lastEnter.relativeVelocity, bp->lastEnter.velocity);
  EXPECT_LT(gp->lastEnter.otherVelocity.y, -6.5f);
  EXPECT_GT(gp->lastEnter.relativeVelocity.y, 6.5f);
  ASSERT_GE(bp->lastEnter.contactCount, 1);
  EXPECT_NEAR(bp->lastEnter.contacts[0].normal.y, 1, 1e-4f);  // out of the ground, towards the ball
  EXPECT_NEAR(gp->lastEnter.contacts[0].normal.y, -1, 1e-4f);
  EXPECT_FALSE(bp->sawStep || gp->sawStep);
}

TEST_F(PhysicsTest, SensorEnterAndExitArriveOnceEach) {
  GameObject* zone = Make("Zone", {0, 0});
  Box(zone, {2, 2})->SetTrigger(true);
  auto* zp = zone->AddComponent<ContactProbe>();
  GameObject* ball = Make("Ball", {0, 3}, "Animals");
  Body(ball);
  Circle(ball, 0.3f);
  auto* bp = ball->AddComponent<ContactProbe>();
  StepPhysics(100);
  EXPECT_LT(ball->transform.position().y, -3);
  EXPECT_EQ(zp->triggerEnters, 1);
  EXPECT_EQ(zp->triggerExits, 1);
  EXPECT_EQ(bp->triggerEnters, 1);
  EXPECT_EQ(bp->triggerExits, 1);
  EXPECT_EQ(zp->enters + bp->enters, 0);  // a trigger never collides
  EXPECT_EQ(HeardBy("Zone"), (std::vector<std::string>{"Zone trigger-enter Ball", "Zone trigger-exit Ball"}));
}

TEST_F(PhysicsTest, ABodysOwnTriggerCountsApartFromItsSolidColliders) {
  GameObject* coin = Make("Coin", {0, 0}, "Coins");
  Circle(coin, 0.5f)->SetTrigger(true);
  auto* cp = coin->AddComponent<ContactProbe>();
  GameObject* zebra = Make("Zebra", {0, 3}, "Animals");
  Body(zebra);
  Box(zebra, {0.6f, 0.6f});
  Circle(zebra, 0.3f);
  Box(zebra, {0.5f, 0.1f})->SetTrigger(true);  // its foot sensor
  StepPhysics(100);
  // One enter for the body's solid colliders, one for its trigger.
  EXPECT_EQ(cp->triggerEnters, 2);
  EXPECT_EQ(cp->triggerExits, 2);
}

TEST_F(PhysicsTest, TurningTheOtherOffInsideDeliversItsExitAtOnce) {
  GameObject* zone = Make("Zone", {0, 0});
  Box(zone, {4, 4})->SetTrigger(true);
  auto* zp = zone->AddComponent<ContactProbe>();
  GameObject* ball = Make("Ball", {0, 0}, "Animals");
  Body(ball)->SetGravityScale(0);
  Circle(ball, 0.3f);
  auto* bp = ball->AddComponent<ContactProbe>();
  StepPhysics(2);
  ASSERT_EQ(zp->triggerEnters, 1);
  ASSERT_EQ(bp->triggerEnters, 1);

  ball->SetActive(false);
  EXPECT_EQ(zp->triggerExits, 1);  // right now, not at some later step
  EXPECT_EQ(zp->lastOther, "Ball");
  EXPECT_EQ(bp->triggerExits, 0);  // a receiver that is off hears nothing
  StepPhysics(5);
  EXPECT_EQ(zp->triggerEnters, 1);
  EXPECT_EQ(zp->triggerExits, 1);

  ball->SetActive(true);
  StepPhysics(1);
  EXPECT_EQ(zp->triggerEnters, 2);
  EXPECT_EQ(bp->triggerEnters, 2);

  // The receiver itself turned off: the ball hears the exit, the zone does not.
  zone->SetActive(false);
  EXPECT_EQ(bp->triggerExits, 1);
  EXPECT_EQ(zp->triggerExits, 1);
  zone->SetActive(true);
  StepPhysics(1);
  EXPECT_EQ(zp->triggerEnters, 3);

  // Destroyed inside: the exit comes with the frame's destroys, naming the ball.
  Destroy(ball);
  engine().Step(1);
  EXPECT_EQ(zp->triggerExits, 2);
  EXPECT_EQ(zp->lastOther, "Ball");
  StepPhysics(3);
  EXPECT_EQ(zp->triggerExits, 2);
}

TEST_F(PhysicsTest, ABodyTurnedOffOnTheGroundEndsItsCollision) {
  GameObject* ground = Ground();
  auto* gp = ground->AddComponent<ContactProbe>();
  GameObject* crate = Make("Crate", {0, 0.52f});
  Body(crate);
  Box(crate);
  StepPhysics(10);
  ASSERT_EQ(gp->enters, 1);
  crate->GetComponent<Rigidbody2D>()->SetEnabled(false);
  EXPECT_EQ(gp->exits, 1);
  crate->GetComponent<Rigidbody2D>()->SetEnabled(true);
  StepPhysics(2);
  EXPECT_EQ(gp->enters, 2);
  // A type switch while touching is not a new touch.
  crate->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
  crate->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
  StepPhysics(2);
  EXPECT_EQ(gp->enters, 2);
  EXPECT_EQ(gp->exits, 1);
}

TEST_F(PhysicsTest, DisabledComponentsAndKinematicMoversAgainstStaticsHearNothing) {
  GameObject* coin = Make("Coin", {0, 0});
  Circle(coin, 0.5f)->SetTrigger(true);
  auto* off = coin->AddComponent<ContactProbe>();
  off->SetEnabled(false);
  auto* on = coin->AddComponent<ContactProbe>();
  GameObject* mover = Make("Mover", {-3, 0});
  auto* krb = Body(mover, RigidbodyType2D::Kinematic);
  Box(mover);
  krb->SetVelocity({5, 0});
  StepPhysics(60);
  EXPECT_NEAR(mover->transform.position().x, 3, 1e-3f);
  EXPECT_EQ(on->triggerEnters, 0);  // a kinematic body touches no static collider
  GameObject* ball = Make("Ball", {0, 2});
  Body(ball);
  Circle(ball, 0.2f);
  StepPhysics(40);
  EXPECT_EQ(on->triggerEnters, 1);
  EXPECT_EQ(off->triggerEnters, 0);
}

// ---- Order ---------------------------------------------------------------------------------

class OrderTest : public PhysicsTest {
 public:
  std::vector<std::string> Land(const std::vector<std::pair<std::string, float>>& balls) {
    Ground()->AddComponent<ContactProbe>();
    for (auto& [name, x] : balls) {
      GameObject* b = Make(name, {x, 2});
      Body(b);
      Circle(b, 0.4f);
      b->AddComponent<ContactProbe>();
    }
    StepPhysics(60);
    std::vector<std::string> order;
    for (const std::string& s : Heard())
      if (s.find(" enter Ground") != std::string::npos) order.push_back(s.substr(0, s.find(' ')));
    return order;
  }
};

TEST_F(OrderTest, SimultaneousTouchesArriveInCreationOrderNotPlaceOrPointer) {
  EXPECT_EQ(Land({{"First", 4}, {"Second", -4}, {"Third", 0}, {"Fourth", 8}}),
            (std::vector<std::string>{"First", "Second", "Third", "Fourth"}));
  // The same landing, created the other way round, arrives the other way round.
  TearDown();
  SetUp();
  EXPECT_EQ(Land({{"Fourth", 8}, {"Third", 0}, {"Second", -4}, {"First", 4}}),
            (std::vector<std::string>{"Fourth", "Third", "Second", "First"}));
}

// ---- Callbacks change the world freely: they never run inside Box2D's step -----------------

class Wrecker : public ContactProbe {
 public:
  void OnCollisionEnter2D(const Collision2D& c) override {
    ContactProbe::OnCollisionEnter2D(c);
    b2World* w = PhysicsSystem::Get()->RawWorld(gameObject()->sceneId());
    if (w && w->IsLocked()) sawStep = true;
    // A destroy and a turn-off of the other; then, once, new bodies, a type switch, density
    // and trigger changes.
    if (c.gameObject && c.gameObject->name == "Victim") Destroy(c.gameObject);
    if (c.gameObject && c.gameObject->name == "Sleeper") c.gameObject->SetActive(false);
    if (enters > 1) return;
    GameObject* spawn = CreateGameObject("Spawn");
    spawn->transform.SetPosition({5, 5});
    spawn->AddComponent<Rigidbody2D>();
    spawn->AddComponent<CircleCollider2D>();
    if (auto* rb = c.rigidbody) rb->SetBodyType(RigidbodyType2D::Static);
    if (auto* mine = GetComponent<CircleCollider2D>()) {
      mine->SetDensity(5);
      mine->SetTrigger(true);
      mine->SetTrigger(false);
    }
  }
};

TEST_F(PhysicsTest, CallbacksComeAfterTheStepAndMayChangeAnything) {
  Register<Wrecker>("Wrecker");
  Ground();
  const char* others[] = {"Victim", "Sleeper", "Plain"};
  for (int i = 0; i < 3; ++i) {
    GameObject* w = Make(std::string("Wrecker") + char('A' + i), {float(i) * 3 - 3, 1});
    Body(w);
    Circle(w, 0.4f);
    w->AddComponent<Wrecker>();
    GameObject* o = Make(others[i], {float(i) * 3 - 3, 3});
    Body(o);
    Box(o, {0.5f, 0.5f});
    o->AddComponent<ContactProbe>();
  }
  StepPhysics(200);
  int heard = 0;
  for (Wrecker* w : FindObjectsOfType<Wrecker>()) {
    EXPECT_FALSE(w->sawStep);
    heard += w->enters;
  }
  EXPECT_GE(heard, 6);  // each hit the ground and its partner (and the spawns land too)
  EXPECT_EQ(FindObject("Victim"), nullptr);
  EXPECT_EQ(FindObject("Sleeper"), nullptr);  // turned off
  EXPECT_FALSE(FindObjectsOfType<Rigidbody2D>().empty());
}

}  // namespace

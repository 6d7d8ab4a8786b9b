// Bodies: resting, forces, torques, type switches, mass, transforms both ways, joints.
#include <cmath>

#include "engine/physics_support.h"
#include "engine/time/Time.h"

using namespace qe;
using physics_test::PhysicsTest;

namespace {

// Builds bodies from game objects in a shared physics fixture, runs a set number of fixed 0.02 s
// steps, and compares the result with values worked out by hand. Resting heights and one-step
// pushes are tables of cases run through one test body each; the rest are single scenarios on
// mass, transforms, activation, joints and scenes. Much of the checking is about timing: some
// changes, such as mass and impulses, show at once, while forces and hand-moved transforms wait
// for the next step.
struct RestCase {
  const char* name;
  int shape;  // 0 box, 1 circle, 2 polygon
  Vec2 scale;
  // Half the height plus the gap Box2D leaves: 0.5 + 0.015 for a unit box and 1 + 0.015 at scale
  // 2. A circle has no skin of its own, so its gap is 0.01 - 0.005 and it rests at 0.505.
  float expectedY;  // centre height at rest on ground y = 0
};

class RestHeight : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestHeight, ComesToRestOnEdgeGround) {
  const RestCase& c = GetParam();
  Ground();
  GameObject* go = Make("Drop", {0.3f, 3});
  // The colliders take their size from this scale. The -1 case mirrors the box, which must still
  // give a solid shape of the same height.
  go->transform.SetLocalScale(c.scale);
  Body(go);
  if (c.shape == 0) Box(go);
  else if (c.shape == 1) Circle(go);
  else go->AddComponent<PolygonCollider2D>()->SetPoints({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.2f}, {0, 0.5f}, {-0.5f, 0.2f}});
  StepPhysics(250);  // 5 s
  auto* rb = go->GetComponent<Rigidbody2D>();
  // Box2D keeps shapes a skin apart (2 x 0.01 polygon radius, less the 0.005 slop).
  EXPECT_NEAR(go->transform.position().y, c.expectedY, 0.02f);
  EXPECT_NEAR(rb->velocity().Length(), 0, 0.01f);
  EXPECT_NEAR(rb->position().y, go->transform.position().y, 1e-6f);  // the transform follows
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestHeight,
                         ::testing::Values(RestCase{"Box", 0, {1, 1}, 0.515f}, RestCase{"Circle", 1, {1, 1}, 0.505f},
                                           RestCase{"Pentagon", 2, {1, 1}, 0.515f},
                                           RestCase{"ScaledBox", 0, {2, 2}, 1.015f},
                                           RestCase{"FlippedBox", 0, {-1, 1}, 0.515f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Forces and torques for one step ------------------------------------------------------

struct PushCase {
  const char* name;
  bool torque;
  ForceMode2D mode;
  float amount;  // force along x, or torque
};

class OneStepPush : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(OneStepPush, ChangesVelocityByAmountOverMassOrInertia) {
  const PushCase& c = GetParam();
  GameObject* go = Make("Puck", {0, 0});
  auto* rb = Body(go);
  // Gravity and drag would add their own changes to the velocities compared below.
  rb->SetGravityScale(0);
  rb->SetAngularDrag(0);
  Box(go, {1, 2})->SetDensity(2);  // m = 4, I = m (1 + 4) / 12
  ASSERT_NEAR(rb->mass(), 4, 1e-5f);
  ASSERT_NEAR(rb->inertia(), 4 * 5 / 12.0f, 1e-5f);
  StepPhysics(1);
  const float dt = Time::fixedDeltaTime();
  ASSERT_FLOAT_EQ(dt, 0.02f);
  if (c.torque) rb->AddTorque(c.amount, c.mode);
  else rb->AddForce({c.amount, 0}, c.mode);
  StepPhysics(1);
  // Worked through: force 1700 x 0.02 / 4 = 8.5 m/s, impulse 3 / 4 = 0.75 m/s. With I = 1.667,
  // torque 1000 x 0.02 / 1.667 = 12 rad/s and angular impulse 2 / 1.667 = 1.2 rad/s.
  const float scale = c.mode == ForceMode2D::Force ? dt : 1;  // an impulse is not spread over the step
  if (c.torque) {
    // The body reports degrees per second, while torque over inertia gives radians.
    const float w = rb->angularVelocity() * Mathf::Deg2Rad;
    EXPECT_NEAR(w, c.amount * scale / rb->inertia(), 1e-4f);
  } else {
    EXPECT_NEAR(rb->velocity().x, c.amount * scale / rb->mass(), 1e-5f);
  }
  // Applied for one step only: nothing more comes in the next one.
  const Vec2 v = rb->velocity();
  const float w = rb->angularVelocity();
  StepPhysics(1);
  // Exact equality is fair here: with no gravity or drag, nothing else alters the speed.
  EXPECT_FLOAT_EQ(rb->velocity().x, v.x);
  EXPECT_FLOAT_EQ(rb->angularVelocity(), w);
}

INSTANTIATE_TEST_SUITE_P(Modes, OneStepPush,
                         ::testing::Values(PushCase{"Force", false, ForceMode2D::Force, 1700},
                                           PushCase{"Impulse", false, ForceMode2D::Impulse, 3},
                                           PushCase{"Torque", true, ForceMode2D::Force, 1000},
                                           PushCase{"AngularImpulse", true, ForceMode2D::Impulse, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ForceAddedBetweenStepsWaitsForTheNextStep) {
  GameObject* go = Make("Zebra", {0, 0});
  auto* rb = Body(go);
  rb->SetGravityScale(0);
  Box(go);
  StepPhysics(1);
  // Frames without a step come every few frames at 60 Hz against 50 Hz steps: the force
  // stays until a step takes it.
  rb->AddForce({0, 1700});
  // Counts physics steps, not frames, because a frame of 1/60 s may pass without reaching the next
  // 0.02 s step.
  const int64_t before = physics().stepCount();
  while (physics().stepCount() == before) {
    EXPECT_EQ(rb->velocity().y, 0);
    engine().Step(1);
  }
  // One whole step's worth, however many frames the force waited: 34 m/s for a unit box of mass 1.
  EXPECT_NEAR(rb->velocity().y, 1700 * 0.02f / rb->mass(), 1e-3f);
}

TEST_F(PhysicsTest, KinematicTurnedDynamicStartsToFall) {
  GameObject* go = Make("Owl", {0, 5});
  auto* rb = Body(go, RigidbodyType2D::Kinematic);
  Circle(go);
  StepPhysics(20);
  // 20 steps of gravity leave a kinematic body where it was.
  EXPECT_FLOAT_EQ(go->transform.position().y, 5);
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  // Area of a circle of radius 0.5 at density 1, about 0.785.
  EXPECT_NEAR(rb->mass(), Mathf::PI * 0.25f, 1e-5f);  // from the circle's density again
  StepPhysics(25);                                     // 0.5 s
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.05f);
  // Free fall over 0.5 s is 0.5 x 9.81 x 0.25, about 1.23 m; 1.1 leaves some margin.
  EXPECT_LT(go->transform.position().y, 5 - 1.1f);
}

TEST_F(PhysicsTest, StaticBodyIgnoresGravityAndForces) {
  GameObject* go = Make("Wall", {1, 1});
  auto* rb = Body(go, RigidbodyType2D::Static);
  Box(go);
  rb->AddForce({100, 100});
  StepPhysics(10);
  EXPECT_EQ(go->transform.position(), (Vec2{1, 1}));
}

TEST_F(PhysicsTest, DensityChangeMovesTheMassAndAnAuthoredMassStays) {
  GameObject* go = Make("Owl", {0, 0});
  auto* rb = Body(go);
  auto* circle = Circle(go);
  const float m1 = rb->mass(), i1 = rb->inertia();
  // Inertia scales with density just as mass does, and both are read back without a step in
  // between.
  circle->SetDensity(3);
  EXPECT_NEAR(rb->mass(), 3 * m1, 1e-5f);
  EXPECT_NEAR(rb->inertia(), 3 * i1, 1e-6f);
  // The body reacts with the new mass: the same impulse moves it a third as fast.
  rb->SetGravityScale(0);
  rb->AddForce({3, 0}, ForceMode2D::Impulse);
  // An impulse changes the velocity at once, so no step is needed before reading it.
  EXPECT_NEAR(rb->velocity().x, 3 / (3 * m1), 1e-5f);

  // An authored mass survives density, collider and type changes.
  rb->SetMass(5);
  // With a computed mass this would drop the body to about 0.785, and the box below would add 2 x
  // 2 x 0.5 = 2.
  circle->SetDensity(1);
  EXPECT_FLOAT_EQ(rb->mass(), 5);
  Box(go, {2, 2})->SetDensity(0.5f);
  EXPECT_FLOAT_EQ(rb->mass(), 5);
  rb->SetBodyType(RigidbodyType2D::Kinematic);
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  EXPECT_FLOAT_EQ(rb->mass(), 5);
  // Clears what the earlier impulse left, so the next one alone gives 5 / 5 = 1 m/s.
  rb->SetVelocity({});
  rb->AddForce({5, 0}, ForceMode2D::Impulse);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(PhysicsTest, TriggersWeighNothingAndChildCollidersJoinTheBody) {
  GameObject* go = Make("Zebra", {0, 0});
  auto* rb = Body(go);
  Box(go);
  auto* foot = Box(go, {0.8f, 0.2f});
  // As a solid, the foot would add 0.8 x 0.2 = 0.16 to the mass of 1.
  foot->SetTrigger(true);
  EXPECT_NEAR(rb->mass(), 1, 1e-5f);
  GameObject* head = Make("Head", {0, 1}, "", go);
  auto* headBox = Box(head);
  EXPECT_EQ(headBox->attachedRigidbody(), rb);
  EXPECT_NEAR(rb->mass(), 2, 1e-5f);
  // Two equal masses centred at heights 0 and 1 balance halfway between.
  EXPECT_NEAR(rb->worldCenterOfMass().y, 0.5f, 1e-5f);
  // The trigger is still listed as attached although it adds no mass.
  EXPECT_EQ(rb->attachedColliders().size(), 3u);
  head->SetActive(false);
  // Turning off the child takes its collider's mass away immediately.
  EXPECT_NEAR(rb->mass(), 1, 1e-5f);
}

TEST_F(PhysicsTest, MovingTheObjectByHandMovesTheBody) {
  Ground();
  GameObject* go = Make("Crate", {0, 0.515f});
  auto* rb = Body(go);
  Box(go);
  StepPhysics(5);
  go->transform.SetPosition({4, 3});
  go->transform.SetRotation(30);
  EXPECT_NEAR(rb->position().x, 0, 1e-6f);  // the body follows at the next step
  // The step first takes the hand-set pose into the body, then simulates, then writes the result
  // back. That is why x and rotation match what was set while y is already lower.
  StepPhysics(1);
  EXPECT_NEAR(rb->position().x, 4, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 30, 1e-3f);
  EXPECT_LT(go->transform.position().y, 3);  // and it falls from there
  // A hand move of a parent carries the body too.
  GameObject* holder = Make("Holder", {0, 0});
  GameObject* child = Make("Child", {10, 10}, "", holder);
  auto* crb = Body(child, RigidbodyType2D::Kinematic);
  Box(child);
  holder->transform.SetPosition({-5, 0});
  StepPhysics(1);
  // The child keeps its offset of 10 from the holder, so moving the holder to -5 puts it at 5.
  EXPECT_NEAR(crb->position().x, 5, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovePositionSweepsAndPushes) {
  GameObject* mover = Make("Mover", {0, 0});
  auto* rb = Body(mover, RigidbodyType2D::Kinematic);
  Box(mover);
  // Unit boxes 1.2 apart leave a gap of 0.2, so the mover makes contact within the first few
  // moves.
  GameObject* crate = Make("Crate", {1.2f, 0});
  auto* crb = Body(crate);
  // There is no ground here; gravity would drop the crate out of the mover's path.
  crb->SetGravityScale(0);
  Box(crate);
  for (int i = 0; i < 20; ++i) {
    // 0.1 m in a 0.02 s step means sweeping at 5 m/s, and 20 such moves end at x = 2.
    rb->MovePosition(rb->position() + Vec2{0.1f, 0});
    StepPhysics(1);
  }
  EXPECT_NEAR(mover->transform.position().x, 2, 1e-3f);
  EXPECT_EQ(rb->velocity(), (Vec2{0, 0}));  // its own velocity is back after every move
  // The mover's front face ends at 2.5, so a crate pushed clear has its centre near 3.
  EXPECT_GT(crate->transform.position().x, 2.9f);  // pushed out of the way
}

TEST_F(PhysicsTest, TimeScaleZeroStopsTheWorld) {
  GameObject* go = Make("Ball", {0, 5});
  Body(go);
  Circle(go);
  StepPhysics(3);
  const Vec2 p = go->transform.position();
  const int64_t steps = physics().stepCount();
  Time::SetTimeScale(0);
  // About half a second of frames, which would otherwise bring some 25 steps.
  engine().Step(30);
  EXPECT_EQ(physics().stepCount(), steps);
  EXPECT_EQ(go->transform.position(), p);
  // The scale is global state, so it has to be put back before physics can advance again.
  Time::SetTimeScale(1);
  StepPhysics(1);
  EXPECT_LT(go->transform.position().y, p.y);
}

TEST_F(PhysicsTest, OffAndOnKeepsVelocityAndRebuildsInTheSamePlace) {
  GameObject* go = Make("Ball", {0, 5});
  auto* rb = Body(go);
  Circle(go);
  StepPhysics(10);
  const Vec2 v = rb->velocity();
  go->SetActive(false);
  EXPECT_FALSE(rb->isSimulated());
  // Turning the object off removes its body from the world, so the velocity has to be kept outside
  // Box2D until it is rebuilt.
  EXPECT_EQ(physics().BodyCount(engine().activeScene()), 0u);
  go->SetActive(true);
  EXPECT_TRUE(rb->isSimulated());
  // Compared before any step, as gravity would change it.
  EXPECT_EQ(rb->velocity(), v);
  EXPECT_NEAR(rb->mass(), Mathf::PI * 0.25f, 1e-5f);
}

// ---- Joints --------------------------------------------------------------------------------

TEST_F(PhysicsTest, HingeHoldsAPendulumAtItsLengthAndRespectsLimits) {
  GameObject* bob = Make("Bob", {2, 0});
  Body(bob);
  Circle(bob, 0.2f);
  auto* hinge = bob->AddComponent<HingeJoint2D>();
  hinge->SetAnchors({-2, 0}, {}, true);  // pinned to the world at the origin
  // 2 s of swinging from a level start, long enough for a joint that stretches to show it.
  StepPhysics(100);
  EXPECT_TRUE(hinge->isConnected());
  EXPECT_NEAR(bob->transform.position().Length(), 2, 0.02f);
  EXPECT_LT(bob->transform.position().y, 0);

  GameObject* arm = Make("Arm", {0, 5});
  auto* armRb = Body(arm);
  // Without gravity, the motor and the limits alone decide the angle.
  armRb->SetGravityScale(0);
  Box(arm, {2, 0.2f});
  auto* motor = arm->AddComponent<HingeJoint2D>();
  motor->SetMotor(true, {90, 1e6f});
  motor->SetLimits(true, {-10, 45});
  StepPhysics(50);  // 1 s at 90°/s, stopped at 45°
  // At 90°/s the arm reaches 45° after 0.5 s, then the motor presses against the limit for the
  // other half second.
  EXPECT_NEAR(motor->jointAngle(), 45, 2.5f);
  EXPECT_NEAR(arm->transform.rotation(), 45, 2.5f);
}

TEST_F(PhysicsTest, DistanceAndFixedJointsKeepTheirBodiesTogether) {
  GameObject* a = Make("A", {0, 3});
  Body(a, RigidbodyType2D::Static);
  Box(a, {0.2f, 0.2f});
  GameObject* b = Make("B", {3, 3});
  Body(b);
  Circle(b, 0.2f);
  auto* rod = b->AddComponent<DistanceJoint2D>();
  // No length is set on the rod; it takes the 3 m between the bodies as they stand, which is
  // checked below.
  rod->SetConnectedBody(a->GetComponent<Rigidbody2D>());
  GameObject* c = Make("C", {3, 2});
  Body(c);
  Box(c, {0.3f, 0.3f});
  auto* weld = c->AddComponent<FixedJoint2D>();
  weld->SetConnectedBody(b->GetComponent<Rigidbody2D>());
  StepPhysics(150);
  EXPECT_NEAR(rod->distance(), 3, 1e-4f);
  EXPECT_NEAR((b->transform.position() - a->transform.position()).Length(), 3, 0.03f);
  EXPECT_NEAR((c->transform.position() - b->transform.position()).Length(), 1, 0.03f);
  // Turning the partner off takes the joint out; turning it on makes it again.
  b->SetActive(false);
  // The rod belongs to the body turned off, while the weld sits on C and merely points to it. Both
  // must let go.
  EXPECT_FALSE(rod->isConnected());
  EXPECT_FALSE(weld->isConnected());
  b->SetActive(true);
  // Both joints are back at once, with no step between.
  EXPECT_TRUE(rod->isConnected());
  EXPECT_TRUE(weld->isConnected());
}

// ---- Worlds follow scenes -------------------------------------------------------------------

TEST_F(PhysicsTest, EachSceneHasItsWorldAndAnUnloadTakesItAway) {
  ASSERT_TRUE(harness().Load("TapMenu"));
  ASSERT_TRUE(engine().LoadScene("TapLevel", LoadSceneMode::Additive));
  engine().Step(1);
  const uint32_t menu = engine().FindScene("TapMenu"), level = engine().FindScene("TapLevel");
  // Worlds are listed in the order their scenes were loaded; the kept-alive world joins at the end
  // later.
  EXPECT_EQ(physics().SceneIds(), (std::vector<uint32_t>{menu, level}));
  GameObject* owl = harness().Find("Owl");
  auto* rb = owl->GetComponent<Rigidbody2D>();
  ASSERT_TRUE(rb->isSimulated());
  // Kept alive: its body moves to the kept scene's world at the next step.
  DontDestroyOnLoad(owl);
  // Made dynamic so that falling can show that its new world really simulates it.
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  StepPhysics(1);
  EXPECT_EQ(physics().BodyCount(level), 0u);
  EXPECT_EQ(physics().BodyCount(engine().keptAliveScene()), 1u);
  engine().UnloadSceneAsync(level);
  // The unload is asynchronous, so a few frames are given for it to finish.
  engine().Step(3);
  EXPECT_EQ(physics().SceneIds(), (std::vector<uint32_t>{menu, engine().keptAliveScene()}));
  // Unloading the scene the body came from must not take the moved body with it.
  EXPECT_TRUE(rb->isSimulated());
  const float y = owl->transform.position().y;
  StepPhysics(5);
  EXPECT_LT(owl->transform.position().y, y);  // still falling in its new world
}

}  // namespace

/*
 * Test probes append a line to one shared list for each physics or tap callback they get, and the
 * fixture boots a fresh harness for each test and offers small builders for objects, colliders and
 * ground. SetUp registers the component types and empties the list before it loads a scene, so a
 * test starts with no lines from the one before. Tests then build objects, advance frames through
 * StepPhysics and read the probes' counters or the list.
 */
#include "engine/physics_support.h"

namespace physics_test {

// The list is built on the first call and lives until the process ends, so its lines outlast a
// test unless someone clears them.
std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}

void RegisterProbes() {
  qe::RegisterEngineTypes();
  qe::Register<ContactProbe>("ContactProbe");
  qe::Register<TapProbe>("TapProbe");
}

// A null `other` is written as "?", so a line has its three parts even without a partner.
// `sawStep` is only ever set, so one callback inside a step stays visible to the end.
void ContactProbe::Note(const std::string& kind, qe::GameObject* other) {
  if (qe::PhysicsSystem* p = qe::PhysicsSystem::Get(); p && p->inStep()) sawStep = true;
  lastOther = other ? other->name : "?";
  lastOtherTag = other ? other->tag : "?";
  Heard().push_back(name() + " " + kind + " " + lastOther);
}

void ContactProbe::OnCollisionEnter2D(const qe::Collision2D& c) {
  ++enters;
  lastEnter = c;
  lastOtherCollider = c.collider ? c.collider->name() : "?";
  Note("enter", c.gameObject);
}
void ContactProbe::OnCollisionExit2D(const qe::Collision2D& c) {
  ++exits;
  Note("exit", c.gameObject);
}
void ContactProbe::OnTriggerEnter2D(qe::Collider2D* other) {
  ++triggerEnters;
  Note("trigger-enter", other ? other->gameObject() : nullptr);
}
void ContactProbe::OnTriggerExit2D(qe::Collider2D* other) {
  ++triggerExits;
  Note("trigger-exit", other ? other->gameObject() : nullptr);
}

void TapProbe::OnMouseDown() {
  ++taps;
  Heard().push_back(name() + " tap");
}

void PhysicsTest::SetUp() {
  RegisterProbes();
  Heard().clear();
  qe::Screen::Reset();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_FIXTURES "/physics";
  o.installers = {qe::InstallPhysics, qe::InstallInput};
  harness_ = std::make_unique<qe::Harness>(o);
  ASSERT_TRUE(harness_->Load("Empty"));
}

void PhysicsTest::TearDown() {
  // The engine goes first, so none is alive when the screen values change.
  harness_.reset();
  qe::Screen::Reset();
}

qe::GameObject* PhysicsTest::Make(const std::string& name, qe::Vec2 pos, const std::string& tag, qe::GameObject* parent) {
  qe::GameObject* go = qe::CreateGameObject(name, parent);
  go->tag = tag;
  go->transform.SetPosition(pos);
  return go;
}

qe::Rigidbody2D* PhysicsTest::Body(qe::GameObject* go, qe::RigidbodyType2D type) {
  auto* rb = go->AddComponent<qe::Rigidbody2D>();
  rb->SetBodyType(type);
  return rb;
}

qe::BoxCollider2D* PhysicsTest::Box(qe::GameObject* go, qe::Vec2 size) {
  auto* b = go->AddComponent<qe::BoxCollider2D>();
  b->SetSize(size);
  return b;
}

qe::CircleCollider2D* PhysicsTest::Circle(qe::GameObject* go, float radius) {
  auto* c = go->AddComponent<qe::CircleCollider2D>();
  c->SetRadius(radius);
  return c;
}

qe::GameObject* PhysicsTest::Ground(float y, const std::string& name) {
  qe::GameObject* g = Make(name, {0, y}, "Ground");
  // The points are relative to the object, which already sits at height `y`; hence their own y is
  // 0.
  g->AddComponent<qe::EdgeCollider2D>()->SetPoints({{-20, 0}, {20, 0}});
  return g;
}

// A frame may run no physics step, so the loop counts steps and caps frames: n = 1 allows 8
// frames, n = 100 allows 404. A failed assertion here returns from this helper only, and the
// calling test goes on.
void PhysicsTest::StepPhysics(int n) {
  const int64_t target = physics().stepCount() + n;
  for (int guard = 0; physics().stepCount() < target && guard < n * 4 + 4; ++guard) engine().Step(1);
  ASSERT_EQ(physics().stepCount(), target);
}

qe::Vec2 PhysicsTest::Pixel(qe::Vec2 world) {
  qe::Camera* cam = qe::Camera::ForScene(engine().activeScene());
  // Without a camera the answer is (0, 0), which is also a real pixel.
  return cam ? cam->WorldToScreenPoint(world) : qe::Vec2{};
}

}  // namespace physics_test

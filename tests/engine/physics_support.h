#pragma once
// Physics and input test support: probes that write down every contact, trigger and tap
// they get, and a fixture that boots the engine headless with physics and input installed
// on an empty scene with a camera (orthographic size 5 on a 1280x720 screen: 72 px a unit).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

namespace physics_test {

// Everything the probes heard, in order: "Ball enter Ground", "Zone trigger-exit Ball", ...
std::vector<std::string>& Heard();
void RegisterProbes();

class ContactProbe : public qe::Component {
 public:
  int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
  qe::Collision2D lastEnter;  // pointers valid only during the call; velocities kept
  std::string lastOther, lastOtherTag, lastOtherCollider;
  bool sawStep = false;  // a callback ran while Box2D was stepping (must never happen)

  void OnCollisionEnter2D(const qe::Collision2D& c) override;
  void OnCollisionExit2D(const qe::Collision2D& c) override;
  void OnTriggerEnter2D(qe::Collider2D* other) override;
  void OnTriggerExit2D(qe::Collider2D* other) override;

 private:
  void Note(const std::string& kind, qe::GameObject* other);
};

class TapProbe : public qe::Component {
 public:
  int taps = 0;
  void OnMouseDown() override;
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  qe::Engine& engine() { return harness_->engine(); }
  qe::Harness& harness() { return *harness_; }
  qe::PhysicsSystem& physics() { return *engine().GetSystem<qe::PhysicsSystem>(); }
  qe::InputSystem& input() { return *engine().GetSystem<qe::InputSystem>(); }

  qe::GameObject* Make(const std::string& name, qe::Vec2 pos, const std::string& tag = "", qe::GameObject* parent = nullptr);
  qe::Rigidbody2D* Body(qe::GameObject* go, qe::RigidbodyType2D type = qe::RigidbodyType2D::Dynamic);
  qe::BoxCollider2D* Box(qe::GameObject* go, qe::Vec2 size = {1, 1});
  qe::CircleCollider2D* Circle(qe::GameObject* go, float radius = 0.5f);
  // A static edge along y = `y` from x = -20 to 20.
  qe::GameObject* Ground(float y = 0, const std::string& name = "Ground");
  // Frames until `n` more physics steps have run (one step at most per frame).
  void StepPhysics(int n);
  // The screen pixel of a world point through the scene's camera.
  qe::Vec2 Pixel(qe::Vec2 world);

  std::unique_ptr<qe::Harness> harness_;
};

}  // namespace physics_test

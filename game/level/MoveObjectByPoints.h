#pragma once
// A kinematic body travelling a closed loop: start, point 0, point 1, ..., start, resting
// `delayInPoint` seconds at each.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/time/Routine.h"

class MoveObjectByPoints : public qe::Component {
 public:
  std::vector<qe::ObjRef> points;
  float speed = 5;
  float delayInPoint = 0;
  qe::Vec2 startPosition;
  qe::Vec2 heading;
  float distance = 0;
  qe::Vec2 directions;
  qe::Vec2 velocity;
  qe::Ref<qe::Rigidbody2D> rb;
  qe::Vec2 nextPoint;
  int32_t currPoint = 0;  // -1: the start position
  bool inPont = false;

  void Awake() override;
  void FixedUpdate() override;
  qe::Routine ChangeInPoint();

  static void Describe(qe::Reflect<MoveObjectByPoints> r);

 private:
  void Move();
};

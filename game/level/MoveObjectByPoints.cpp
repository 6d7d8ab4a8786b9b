/*
 * Moves an object round its markers in physics steps: Move picks the target and sets the velocity,
 * FixedUpdate applies it, and ChangeInPoint holds the object still for the delay. Awake has to run
 * first, as it stores the start position and drops empty markers.
 */
#include "game/level/MoveObjectByPoints.h"

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

void MoveObjectByPoints::Awake() {
  startPosition = transform().position();
  rb = GetComponent<qe::Rigidbody2D>();
  // The index advances only past a kept marker, because erasing shifts the next one into the same
  // slot.
  for (size_t i = 0; i < points.size();) {
    if (qe::GameObject* p = points[i].get()) {
      p->SetActive(false);  // markers are for the designer only
      ++i;
    } else {
      points.erase(points.begin() + long(i));
    }
  }
}

void MoveObjectByPoints::FixedUpdate() {
  if (points.empty()) return;
  if (inPont)
    velocity = {};
  else
    Move();
  const float dt = qe::Time::fixedDeltaTime();
  const qe::Vec2 pos = rb ? rb->position() : transform().position();
  if (qe::Rigidbody2D* body = rb.get())
    body->MovePosition(pos + velocity * dt);
  else
    transform().SetPosition(pos + velocity * dt);
}

void MoveObjectByPoints::Move() {
  const qe::Vec2 pos = rb ? rb->position() : transform().position();
  // The marker is read anew each step, so a moving marker is followed. At -1 nextPoint already
  // holds the start.
  if (currPoint >= 0) {
    qe::GameObject* p = points[size_t(currPoint)].get();
    if (p) nextPoint = p->transform.position();
  }
  heading = nextPoint - pos;
  distance = heading.Length();
  // A point right on the body counts as reached, standing still.
  directions = distance > 0 ? heading / distance : qe::Vec2{};
  velocity = directions * speed;
  // Within 0.1 units counts as arrived. With three points, arriving at index 2 gives 3, which
  // wraps to -1; arriving at the start then gives 0.
  if (distance <= 0.1f) {
    ++currPoint;
    if (currPoint == int32_t(points.size())) {
      nextPoint = startPosition;
      currPoint = -1;
    }
    StartCoroutine(ChangeInPoint());
  }
}

qe::Routine MoveObjectByPoints::ChangeInPoint() {
  inPont = true;
  co_await qe::WaitForSeconds(delayInPoint);
  inPont = false;
}

void MoveObjectByPoints::Describe(qe::Reflect<MoveObjectByPoints> r) {
  QE_FIELD(r, points);
  QE_FIELD(r, speed);
  QE_FIELD(r, delayInPoint);
  QE_FIELD(r, currPoint);
}

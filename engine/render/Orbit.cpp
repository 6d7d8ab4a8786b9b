/*
 * Moves its object around a circle in local space, advancing by frame time.
 */
#include "engine/render/Orbit.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace qe {

void Orbit::Update() {
  angle = std::fmod(angle + degreesPerSecond * Time::deltaTime(), 360.0f);
  const float a = angle * Mathf::Deg2Rad;
  transform().SetLocalPosition({centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius});
  // The heading follows the tangent: at angle 0 with positive speed the object moves towards +y,
  // so it is turned 90 degrees.
  if (turn) transform().SetLocalRotation(angle + (degreesPerSecond >= 0 ? 90.0f : -90.0f));
}

void Orbit::Describe(Reflect<Orbit> r) {
  QE_FIELD(r, centre);
  QE_FIELD(r, radius);
  QE_FIELD(r, degreesPerSecond);
  QE_FIELD(r, angle);
  QE_FIELD(r, turn);
}

}  // namespace qe

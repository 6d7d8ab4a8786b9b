/*
 * Reads the current engine's clocks, turning nanosecond counts into seconds only on the way out,
 * so sums never gather float error. With no engine running, the getters read default clocks and
 * SetTimeScale does nothing.
 */
#include "engine/time/Time.h"

#include "engine/core/Engine.h"

namespace qe::Time {

static const Engine::Clocks* C() {
  static const Engine::Clocks none;
  Engine* e = Engine::Current();
  return e ? &e->clocks() : &none;
}

float deltaTime() {
  const auto* c = C();
  // Inside a fixed step this gives 0.02 s however long the frame was, so the same code fits both
  // passes.
  return c->inFixedStep ? float(NanosToSeconds(kFixedStepNanos)) : float(NanosToSeconds(c->frameScaled));
}
float unscaledDeltaTime() { return float(NanosToSeconds(C()->frameReal)); }
float fixedDeltaTime() { return float(NanosToSeconds(kFixedStepNanos)); }
double time() { return NanosToSeconds(C()->game); }
double unscaledTime() { return NanosToSeconds(C()->real); }
double realtimeSinceStartup() { return NanosToSeconds(C()->real); }
int64_t frameCount() { return C()->frame; }
float timeScale() { return C()->timeScale; }
void SetTimeScale(float scale) {
  if (Engine* e = Engine::Current()) e->SetTimeScale(scale);
}
int64_t gameNanos() { return C()->game; }
int64_t realNanos() { return C()->real; }

}  // namespace qe::Time

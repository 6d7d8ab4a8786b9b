#pragma once
// Game time (scaled by the time scale), real time (not scaled) and the fixed step, as the
// running engine counts them. Internally int64 nanoseconds: a 60 Hz frame is 16,666,667 ns
// and a fixed step 20,000,000 ns, so 60 frames make exactly 50 steps.
#include <cstdint>

#include "engine/core/Nanos.h"

namespace qe {

inline constexpr int64_t kFixedStepNanos = 20'000'000;
inline constexpr int64_t kMaxFrameNanos = 100'000'000;  // a long stall counts as 0.1 s

namespace Time {
// Seconds of this frame in game time (inside FixedUpdate: the fixed step).
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
double time();          // game time since boot
double unscaledTime();  // real time since boot
double realtimeSinceStartup();
int64_t frameCount();
float timeScale();
void SetTimeScale(float scale);  // 0 freezes physics, animators and game-time waits

int64_t gameNanos();
int64_t realNanos();
}  // namespace Time

}  // namespace qe

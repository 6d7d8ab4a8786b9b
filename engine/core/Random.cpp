/*
 * Turns a seed into a repeatable sequence that the draws scale to their range; an empty range
 * returns early and consumes no number.
 */
#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace qe {

// PCG32 (XSH RR): small, fast, and the same on every platform.
void RandomStream::Seed(uint64_t seed) {
  state_ = 0;
  // An odd increment is needed for the full period.
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  NextU32();
}

uint32_t RandomStream::NextU32() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
  const uint32_t rot = uint32_t(old >> 59u);
  // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float RandomStream::Value() { return float(NextU32() >> 8) * (1.0f / 16777216.0f); }

int RandomStream::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  // Scales by multiply and shift: with span 10, a draw of 0x80000000 gives lo + 5.
  return int(int64_t(lo) + int64_t(uint64_t(NextU32()) * span >> 32));
}

float RandomStream::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  const float t = float(NextU32()) * (1.0f / 4294967295.0f);
  return lo + (hi - lo) * t;
}

RandomStream& Random::Stream(std::string_view name) {
  static RandomStream fallback(1);
  Engine* e = Engine::Current();
  return e ? e->random(name) : fallback;
}

}  // namespace qe

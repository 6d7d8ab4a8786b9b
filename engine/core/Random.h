#pragma once
// One seeded random source with independent named streams, so a random click sound never
// shifts the wheel's draw. Same seed, same calls: same numbers, on every machine.
#include <cstdint>
#include <string_view>

namespace qe {

class RandomStream {
 public:
  explicit RandomStream(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  float Value();                               // [0, 1)
  int Range(int minInclusive, int maxExclusive);  // minInclusive when the range is empty
  float Range(float minInclusive, float maxInclusive);

 private:
  uint64_t state_ = 0, inc_ = 0;
};

namespace Random {
// The stream of that name of the running engine (created on first use from the engine seed).
RandomStream& Stream(std::string_view name);
inline int Range(int minInclusive, int maxExclusive) { return Stream("default").Range(minInclusive, maxExclusive); }
inline float Range(float lo, float hi) { return Stream("default").Range(lo, hi); }
inline float value() { return Stream("default").Value(); }
}  // namespace Random

}  // namespace qe

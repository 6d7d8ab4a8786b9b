#pragma once
// Time as int64 nanoseconds. Lengths come from data files too, so conversions saturate at
// the int64 range (and read NaN as 0) instead of overflowing.
#include <cstdint>
#include <limits>

namespace qe {

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;

inline constexpr int64_t SecondsToNanos(double s) {
  if (!(s == s)) return 0;  // NaN
  const double n = s * 1e9;
  // 2^63 is exactly representable; anything at or past it would overflow the cast.
  constexpr double kLimit = 9223372036854775807.0;
  if (n >= kLimit) return std::numeric_limits<int64_t>::max();
  if (n <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(n >= 0 ? n + 0.5 : n - 0.5);
}
inline constexpr double NanosToSeconds(int64_t ns) { return double(ns) / 1e9; }

// a + b without overflow: a wait of "for ever" stays for ever.
inline constexpr int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

}  // namespace qe

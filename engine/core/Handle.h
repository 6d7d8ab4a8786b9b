#pragma once
// Handles name engine-owned things (objects, components, voices, routines) by slot index and
// generation. A handle outlives what it names and then reads as null; it never dangles.
#include <cstdint>
#include <functional>

namespace qe {

struct Handle {
  uint32_t index = 0;
  uint32_t gen = 0;  // 0: the null handle. Generations are unique across the whole process.
  constexpr bool IsNull() const { return gen == 0; }
  constexpr explicit operator bool() const { return gen != 0; }
  constexpr bool operator==(const Handle&) const = default;
  constexpr bool operator<(const Handle& o) const { return gen < o.gen; }
};

}  // namespace qe

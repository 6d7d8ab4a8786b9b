/*
 * Reduces a line between two screen points to one of eight directions by its angle, or to Other
 * when it is too short or not finite.
 */
#include "engine/input/Gesture.h"

#include <cmath>

namespace qe {

const char* SwipeDirectionName(SwipeDirection d) {
  switch (d) {
    case SwipeDirection::Left: return "Left";
    case SwipeDirection::Right: return "Right";
    case SwipeDirection::Up: return "Up";
    case SwipeDirection::Down: return "Down";
    case SwipeDirection::UpLeft: return "UpLeft";
    case SwipeDirection::UpRight: return "UpRight";
    case SwipeDirection::DownLeft: return "DownLeft";
    case SwipeDirection::DownRight: return "DownRight";
    default: return "Other";
  }
}

SwipeDirection ClassifySwipe(Vec2 from, Vec2 to, float minDistance) {
  const double dx = double(to.x) - from.x;
  const double up = double(from.y) - to.y;  // pixel y grows downwards
  const double dist = std::sqrt(dx * dx + up * up);
  // The zero test matters when minDistance is 0 or negative: a point has no direction.
  if (!std::isfinite(dist) || dist < minDistance || dist == 0) return SwipeDirection::Other;
  const double deg = std::atan2(up, dx) * (180.0 / 3.14159265358979323846);
  // Half a sector is added so that each one is centred on its direction. Straight down is -90°:
  // -67.5 / 45 floors to -2, and adding 8 gives 6, Down.
  int sector = int(std::floor((deg + 22.5) / 45.0)) % 8;
  if (sector < 0) sector += 8;
  static constexpr SwipeDirection kSectors[8] = {
      SwipeDirection::Right, SwipeDirection::UpRight,  SwipeDirection::Up,   SwipeDirection::UpLeft,
      SwipeDirection::Left,  SwipeDirection::DownLeft, SwipeDirection::Down, SwipeDirection::DownRight};
  return kSectors[sector];
}

}  // namespace qe

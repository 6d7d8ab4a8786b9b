#pragma once
// Swipes: the pointer pressed, moved and released, seen as one gesture.
//
// A swipe starts at the first move after a press (a press released where it went down is a
// tap, not a swipe); every later move is a Move and the release is the End. Each
// notification carries where the finger went down, where it is now and the direction class
// of the line between them.
//
// Direction classes: eight 45° sectors centred on right, up-right, up, ... (screen up, not
// pixel y). A line exactly on a sector boundary (22.5°, 67.5°, ...) belongs to the sector
// counter-clockwise of it. A line shorter than the minimum distance is "Other".
#include "engine/core/Math.h"

namespace qe {

enum class SwipeDirection { Other, Left, Right, Up, Down, UpLeft, UpRight, DownLeft, DownRight };
// "Left", "Right", "Up", "Down", "UpLeft", "UpRight", "DownLeft", "DownRight", "Other".
const char* SwipeDirectionName(SwipeDirection d);

// The class of the line `from` -> `to` in screen pixels (origin top left, y down).
SwipeDirection ClassifySwipe(Vec2 from, Vec2 to, float minDistance);

enum class SwipePhase { Start, Move, End };

struct Swipe {
  SwipePhase phase = SwipePhase::Start;
  Vec2 start;     // where the pointer went down, drawable pixels
  Vec2 position;  // where it is now (for End: where it was released)
  Vec2 previous;  // where it was at the previous notification of this swipe
  SwipeDirection direction = SwipeDirection::Other;  // of start -> position

  Vec2 delta() const { return position - start; }
  float distance() const { return delta().Length(); }
  const char* directionName() const { return SwipeDirectionName(direction); }
};

}  // namespace qe

#pragma once
// Tweens: a value moved from where it is to a target over a duration, with easing, start
// delay, loops, game or real time and a completion callback that runs exactly once, after the
// last value was set. A tween holds its target as a handle: a destroyed target ends it
// without its callback. Kill never calls the callback. Tweens run in creation order.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

enum class Ease : uint8_t { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InBack, OutBack, InSine, OutSine, InOutSine };
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };
float EaseValue(Ease ease, float t);

class Tween {
 public:
  Tween() = default;
  explicit Tween(uint64_t id) : id_(id) {}
  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: endless
  Tween& SetUpdate(bool realtime);  // true: runs at time scale 0 too
  Tween& OnComplete(std::function<void()> fn);
  bool IsActive() const;
  void Kill();
  uint64_t id() const { return id_; }

 private:
  uint64_t id_ = 0;
};

namespace Tweens {
// Moves a float from getter() (read when the delay ends) to `end`.
Tween To(GameObject* target, std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween Move(GameObject* target, Vec2 worldEnd, float duration);
Tween LocalMove(GameObject* target, Vec2 localEnd, float duration);
Tween Rotate(GameObject* target, float worldDegrees, float duration);
Tween Scale(GameObject* target, Vec2 localScaleEnd, float duration);
// Fades the float field "alpha" of a component (images, texts, sprites, canvas groups).
Tween Fade(Component* target, float end, float duration);
// Ends every tween of the object without callbacks; returns how many.
int Kill(GameObject* target);
int ActiveCount();
}  // namespace Tweens

}  // namespace qe

#pragma once
// The sprite-trail effect: a fading ribbon behind a moving object. Points are dropped as the
// object moves and live `time` seconds of game time; width and colour run from the head
// (start) to the tail (end). Switching `emitting` off lets the ribbon run out; turning the
// object on again starts a fresh ribbon.
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace qe {

class TrailRenderer : public Renderer {
 public:
  float time = 0.5f;
  float startWidth = 0.3f;
  float endWidth = 0;
  Color startColor;
  Color endColor{1, 1, 1, 0};
  float alpha = 1;
  float minVertexDistance = 0.05f;
  bool emitting = true;
  bool realtime = false;  // ages on real time (screens while the game is paused)
  SpriteRef sprite;       // stretched along the ribbon; none: plain colour

  void Clear();
  int pointCount() const { return int(points_.size()); }
  // Moves the ribbon on by `seconds` (LateUpdate does it every frame).
  void Advance(float seconds);

  void OnEnable() override;
  void LateUpdate() override;
  void Draw(DrawContext& ctx) override;
  static void Describe(Reflect<TrailRenderer> r);

 private:
  struct Point {
    Vec2 pos;
    float born = 0;
  };
  std::vector<Point> points_;
  float clock_ = 0;
};

}  // namespace qe

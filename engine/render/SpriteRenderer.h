#pragma once
// A sprite in the world at its object's position, rotation and scale: 100 picture pixels per
// world unit, centred. Tinted by colour times alpha ("alpha" is what fades tween).
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace qe {

class SpriteRenderer : public Renderer {
 public:
  SpriteRef sprite;
  Color color;
  float alpha = 1;
  bool flipX = false;
  bool flipY = false;

  // Natural size in world units, before the object's scale (0 without a sprite).
  Vec2 spriteSize() const;
  // World-space axis-aligned bounds of the drawn sprite.
  Rect bounds() const;

  void Draw(DrawContext& ctx) override;
  static void Describe(Reflect<SpriteRenderer> r);
};

}  // namespace qe

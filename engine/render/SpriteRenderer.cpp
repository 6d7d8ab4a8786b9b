/*
 * Gives a scene object its picture: world size and bounding box from the picture's natural size
 * and the transform, and a tinted, rotated copy on screen. Drawing looks up the picture, works out
 * its size in pixels, drops what is tiny or off screen, and only then asks the scene for a
 * texture.
 */
#include "engine/render/SpriteRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/SceneRenderer.h"

namespace qe {

Vec2 SpriteRenderer::spriteSize() const {
  const SpriteInfo* info = Sprites::Info(sprite.name);
  if (!info) return {};
  return {float(info->width) / kSpritePixelsPerUnit, float(info->height) / kSpritePixelsPerUnit};
}

Rect SpriteRenderer::bounds() const {
  const Vec2 size = spriteSize();
  const Vec2 s = transform().lossyScale();
  const float hw = size.x * std::fabs(s.x) / 2, hh = size.y * std::fabs(s.y) / 2;
  const Vec2 p = transform().position();
  const float r = transform().rotation() * Mathf::Deg2Rad;
  const float c = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
  // Half extents of the upright box around the turned picture: a 2 by 1 sprite at 90 degrees gives
  // ex 0.5 and ey 1.
  const float ex = hw * c + hh * sn, ey = hw * sn + hh * c;
  return {p.x - ex, p.y - ey, 2 * ex, 2 * ey};
}

void SpriteRenderer::Draw(DrawContext& ctx) {
  const SpriteInfo* info = Sprites::Info(sprite.name);
  if (!info) return;
  const Transform& t = transform();
  const Vec2 s = t.lossyScale();
  const float scale = ctx.pixelsPerUnit() / kSpritePixelsPerUnit;
  const float w = float(info->width) * std::fabs(s.x) * scale, h = float(info->height) * std::fabs(s.y) * scale;
  if (w < 0.01f || h < 0.01f) return;
  const Vec2 c = ctx.WorldToScreen(t.position());
  // Off the screen: neither drawn nor rasterised.
  const float reach = (w + h) / 2;
  // Half the sum of the sides is never less than half the diagonal, so the test holds at any
  // rotation: 30 by 40 reaches 35, its corners 25.
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > float(ctx.scene().outputWidth()) ||
      c.y - reach > float(ctx.scene().outputHeight()))
    return;
  const TextureView tex = ctx.scene().SpriteTexture(sprite, std::max(w, h));
  if (!tex) return;
  const Rgba8 col = ToRgba8(color, alpha);
  if (col.a == 0) return;
  // SDL keeps both mods on the texture, so each draw sets them afresh.
  SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex.texture, col.a);
  const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
  int flip = SDL_FLIP_NONE;
  // The size took the scale's absolute value, so its sign counts here: flipX on a negative scale
  // cancels out.
  if (flipX != (s.x < 0)) flip |= SDL_FLIP_HORIZONTAL;
  if (flipY != (s.y < 0)) flip |= SDL_FLIP_VERTICAL;
  ctx.scene().Copy(tex, nullptr, dst, -double(t.rotation()), nullptr, flip);
  ++ctx.scene().mutableStats().spritesDrawn;
}

void SpriteRenderer::Describe(Reflect<SpriteRenderer> r) {
  QE_FIELD(r, sprite);
  QE_FIELD(r, color);
  QE_FIELD(r, alpha).Range(0, 1);
  QE_FIELD(r, flipX);
  QE_FIELD(r, flipY);
}

}  // namespace qe

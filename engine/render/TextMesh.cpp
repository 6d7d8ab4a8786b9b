/*
 * Draws a string as one textured quad. The text settings become a request in screen pixels, the
 * scene renderer answers with a texture of the laid-out block, and that texture is tinted,
 * stretched by the object's scale, turned about its anchor and copied to the screen.
 */
#include "engine/render/TextMesh.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/SceneRenderer.h"

namespace qe {

void TextMesh::Draw(DrawContext& ctx) {
  if (text.empty()) return;
  const Transform& t = transform();
  const Vec2 s = t.lossyScale();
  // With size 0.5 at 100 pixels per unit the text is rendered at 50 pixels. Anything that rounds
  // to 0 is not drawn.
  const int px = int(std::lround(size * ctx.pixelsPerUnit()));
  if (px < 1) return;
  TextRequest req;
  req.text = text;
  req.family = font;
  req.style = fontStyle;
  req.pixelSize = px;
  req.wrapWidth = wrapWidth > 0 ? int(std::lround(wrapWidth * ctx.pixelsPerUnit())) : 0;
  req.alignment = alignment;
  req.lineSpacing = lineSpacing;
  const TextureView tex = ctx.scene().TextTexture(handle(), req);
  if (!tex) return;
  const Rgba8 col = ToRgba8(color, alpha);
  if (col.a == 0) return;
  // The texture already has its screen size, so only the object's scale is applied. Its sign is
  // dropped here and comes back as a flip below.
  const float w = float(tex.width) * std::fabs(s.x), h = float(tex.height) * std::fabs(s.y);
  // The anchor point of the block sits on the object; the block turns about it.
  const float ax = AnchorColumn(alignment) * 0.5f * w, ay = AnchorRow(alignment) * 0.5f * h;
  const Vec2 p = ctx.WorldToScreen(t.position());
  SDL_FRect dst{p.x - ax, p.y - ay, w, h};
  // Upright, unscaled text on whole pixels stays crisp.
  if (t.rotation() == 0 && w == float(tex.width) && h == float(tex.height)) {
    dst.x = std::round(dst.x);
    dst.y = std::round(dst.y);
  }
  // SDL measures the pivot from the rectangle's top-left corner, so the offsets that shifted the
  // rectangle also mark the object's position inside it.
  const SDL_FPoint pivot{ax, ay};
  // Colour and alpha mods stay set on an SDL texture, so they are set before each copy.
  SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex.texture, col.a);
  int flip = SDL_FLIP_NONE;
  if (s.x < 0) flip |= SDL_FLIP_HORIZONTAL;
  if (s.y < 0) flip |= SDL_FLIP_VERTICAL;
  // SDL turns clockwise for positive angles, hence the minus.
  ctx.scene().Copy(tex, nullptr, dst, -double(t.rotation()), &pivot, flip);
  ++ctx.scene().mutableStats().textsDrawn;
}

void TextMesh::Describe(Reflect<TextMesh> r) {
  QE_FIELD(r, text);
  QE_FIELD(r, font);
  QE_FIELD(r, fontStyle);
  QE_FIELD(r, size).Range(0, 1e4);
  QE_FIELD(r, alignment).Range(0, 8);
  QE_FIELD(r, wrapWidth).Range(0, 1e6);
  QE_FIELD(r, lineSpacing).Range(0, 100);
  QE_FIELD(r, color);
  QE_FIELD(r, alpha).Range(0, 1);
}

}  // namespace qe

/*
 * Draws the laid-out UI through SDL. DrawUi takes the nodes of Ui::Layout in draw order and hands
 * each enabled image or text to DrawImage or DrawText, along with the button that tints it. Those
 * two settle colour, texture and rectangle in node space; DrawQuad and DrawRadial then carry the
 * rectangle to the screen with the node's transform. Best-fit font sizes outlive the frame in
 * FitCache, and DrawUi drops the entries of vanished texts at its end.
 */
#include "engine/ui/UiDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace qe {

namespace {

// The part of a texture to show, as fractions of its size. v grows downwards while node space has
// y up, so a rectangle's upper edge pairs with v0.
struct Uv {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // v0 is the picture's top
};

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A rectangle of node space (y up) with a part of a texture on it.
void DrawQuad(SceneRenderer& scene, const TextureView& tex, const Affine& m, Rect rc, Uv uv, Rgba8 col) {
  if (col.a == 0 || rc.w == 0 || rc.h == 0) return;
  SDL_Renderer* r = scene.sdl();
  // Without turn or skew (b and c near zero) a textured rectangle can go through scene.Copy.
  // Turned ones, and plain colours without a texture, are sent as two triangles further down.
  const bool axisAligned = std::fabs(m.b) < 1e-5f && std::fabs(m.c) < 1e-5f;
  if (axisAligned && tex) {
    // p0 is the upper left corner in node space and p1 the lower right. An unmirrored node keeps
    // that order on the screen; a negative scale swaps a pair, so the flip flag carries the
    // mirroring while dst keeps a positive size.
    const Vec2 p0 = m.Apply({rc.x, rc.y + rc.h}), p1 = m.Apply({rc.x + rc.w, rc.y});
    int flip = SDL_FLIP_NONE;
    if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
    if (p1.y < p0.y) flip |= SDL_FLIP_VERTICAL;
    const SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    // Fractions become texels: u 0..0.3 of a 50 wide texture gives x 0, width 15. A sliver that
    // rounds to 0 is raised to one texel, so the source is not empty.
    const SDL_Rect src{int(std::lround(uv.u0 * tex.width)), int(std::lround(uv.v0 * tex.height)),
                       std::max(1, int(std::lround((uv.u1 - uv.u0) * tex.width))),
                       std::max(1, int(std::lround((uv.v1 - uv.v0) * tex.height)))};
    SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex.texture, col.a);
    const bool whole = uv.u0 == 0 && uv.v0 == 0 && uv.u1 == 1 && uv.v1 == 1;
    scene.Copy(tex, whole ? nullptr : &src, dst, 0, nullptr, flip);
    return;
  }
  const SDL_Color c{col.r, col.g, col.b, col.a};
  // Corners run upper left, upper right, lower right, lower left, in step with the texture
  // coordinates below; the six indices split them along the diagonal from 0 to 2.
  const Vec2 q[4] = {m.Apply({rc.x, rc.y + rc.h}), m.Apply({rc.x + rc.w, rc.y + rc.h}), m.Apply({rc.x + rc.w, rc.y}),
                     m.Apply({rc.x, rc.y})};
  const SDL_Vertex v[4] = {{{q[0].x, q[0].y}, c, {uv.u0, uv.v0}},
                           {{q[1].x, q[1].y}, c, {uv.u1, uv.v0}},
                           {{q[2].x, q[2].y}, c, {uv.u1, uv.v1}},
                           {{q[3].x, q[3].y}, c, {uv.u0, uv.v1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  if (tex) {
    // The tint travels in the vertex colours here, so the texture's own modulation is put back to
    // neutral.
    SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex.texture, 255);
    scene.PrepareGeometry(tex.texture, true);
  }
  // A collecting pass ends here: the texture has been prepared, but nothing is drawn.
  if (scene.collecting()) return;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r, tex.texture, v, 4, idx, 6);
}

// A radial sweep of `amount` of a turn from `origin` (0 bottom, 1 right, 2 top, 3 left).
void DrawRadial(SceneRenderer& scene, const TextureView& tex, const Affine& m, Rect rc, float amount, int origin,
                bool clockwise, Rgba8 col) {
  // Leaving at zero also keeps the divisions by sweep below valid.
  if (amount <= 0 || col.a == 0) return;
  const Vec2 centre{rc.x + rc.w / 2, rc.y + rc.h / 2};
  const float hw = rc.w / 2, hh = rc.h / 2;
  const float startDeg[4] = {-90, 0, 90, 180};
  // Angles are in node space with y up, so -90 degrees points to the bottom and a clockwise sweep
  // is negative. The mask keeps any origin inside the table.
  const float a0 = startDeg[origin & 3] * Mathf::Deg2Rad;
  const float sweep = amount * 2 * Mathf::PI * (clockwise ? -1.0f : 1.0f);
  auto edge = [&](float a) {
    const float cs = std::cos(a), sn = std::sin(a);
    const float tx = std::fabs(cs) > 1e-6f ? hw / std::fabs(cs) : 1e30f;
    const float ty = std::fabs(sn) > 1e-6f ? hh / std::fabs(sn) : 1e30f;
    const float t = std::min(tx, ty);
    return Vec2{centre.x + cs * t, centre.y + sn * t};
  };
  // The outline is the start angle, the corners passed, then the end angle. Without the corners a
  // triangle would cut straight across them.
  std::vector<float> angles{a0};
  const float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
  // Corners crossed by the sweep, in sweep order.
  std::vector<float> crossed;
  for (float c : corners) {
    // atan2 gives corners within half a turn of zero, but the sweep can run beyond that, so each
    // is also tried whole turns away. For a square, half a turn clockwise from the bottom runs
    // from -90 to -270: it meets -135 at t 0.25, and 135 less a full turn, -225, at t 0.75.
    for (int k = -2; k <= 2; ++k) {
      const float a = c + float(k) * 2 * Mathf::PI;
      const float t = (a - a0) / sweep;
      if (t > 0 && t < 1) crossed.push_back(a);
    }
  }
  // Ordering by the fraction of the sweep instead of the angle works for both directions.
  std::sort(crossed.begin(), crossed.end(), [&](float x, float y) { return (x - a0) / sweep < (y - a0) / sweep; });
  angles.insert(angles.end(), crossed.begin(), crossed.end());
  angles.push_back(a0 + sweep);
  const SDL_Color c{col.r, col.g, col.b, col.a};
  auto vert = [&](Vec2 l) {
    const Vec2 s = m.Apply(l);
    return SDL_Vertex{{s.x, s.y}, c, {(l.x - rc.x) / rc.w, 1 - (l.y - rc.y) / rc.h}};
  };
  std::vector<SDL_Vertex> v{vert(centre)};
  for (float a : angles) v.push_back(vert(edge(a)));
  std::vector<int> idx;
  // A fan around vertex 0, the centre: each neighbouring pair of outline points makes one
  // triangle.
  for (int i = 1; i + 1 < int(v.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
  SDL_Renderer* r = scene.sdl();
  if (tex) {
    SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex.texture, 255);
    scene.PrepareGeometry(tex.texture, true);
  }
  if (scene.collecting()) return;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r, tex.texture, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

// Measures how many screen pixels one node unit covers along an axis, with the scales of the
// object and its parents included, unlike canvasScale.
float AxisScale(const Affine& m, bool yAxis) {
  const Vec2 v = m.ApplyVector(yAxis ? Vec2{0, 1} : Vec2{1, 0});
  return v.Length();
}

void DrawImage(SceneRenderer& scene, const UiNode& n, Image& img, const Button* button) {
  Color col = img.color;
  SpriteRef sprite = img.sprite;
  if (button) {
    col = Mul(col, button->StateColor());
    // Disabled wins over pressed, and a state without a sprite of its own keeps the image's
    // sprite.
    if (!button->interactable && !button->disabledSprite.empty()) sprite = button->disabledSprite;
    else if (button->pressed() && !button->pressedSprite.empty()) sprite = button->pressedSprite;
  }
  const Rgba8 rgba = ToRgba8(col, img.alpha * n.alpha);
  if (rgba.a == 0) return;
  Rect rc = n.rect;
  const float sx = AxisScale(n.toScreen, false), sy = AxisScale(n.toScreen, true);
  // Wholly off the screen (the far pages of a swipe strip): drawn as nothing, so its picture is
  // not rasterised for a first frame that does not show it.
  {
    // The box around the four transformed corners stands for a turned image, so the test can let
    // through one that is just outside but does not drop a visible one.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 c : {Vec2{rc.x, rc.y}, Vec2{rc.x + rc.w, rc.y}, Vec2{rc.x, rc.y + rc.h}, Vec2{rc.x + rc.w, rc.y + rc.h}}) {
      const Vec2 p = n.toScreen.Apply(c);
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (x1 < 0 || y1 < 0 || x0 > float(scene.outputWidth()) || y0 > float(scene.outputHeight())) return;
  }
  TextureView tex;
  if (!sprite.empty()) {
    const SpriteInfo* info = Sprites::Info(sprite.name);
    // A named sprite that cannot be found draws nothing; the plain rectangle is only for an empty
    // name.
    if (!info) return;
    if (img.preserveAspect && info->width > 0 && info->height > 0) {
      const float aspect = float(info->width) / float(info->height);
      // Shrinks the side that is too long and centres the result: a square picture in a 200 by 100
      // rectangle becomes 100 wide and moves right by 50.
      if (rc.w / rc.h > aspect) {
        const float w = rc.h * aspect;
        rc.x += (rc.w - w) / 2;
        rc.w = w;
      } else {
        const float h = rc.w / aspect;
        rc.y += (rc.h - h) / 2;
        rc.h = h;
      }
    }
    // The size asked for is the longer side in screen pixels, so this has to follow the aspect
    // fit.
    tex = scene.SpriteTexture(sprite, std::max(std::fabs(rc.w) * sx, std::fabs(rc.h) * sy));
    if (!tex) return;
  }
  if (img.type == ImageType::Filled && img.fillAmount < 1) {
    const float f = Mathf::Clamp01(img.fillAmount);
    Uv uv;
    switch (img.fillMethod) {
      case FillMethod::Horizontal:
        // From the right, a quarter of a 100 wide rectangle starts at x + 75 with u0 0.75. The
        // shift needs the full width, so the narrowing comes after it.
        if (img.fillOrigin == 1) {
          rc.x += rc.w * (1 - f);
          uv.u0 = 1 - f;
        } else {
          uv.u1 = f;
        }
        rc.w *= f;
        break;
      case FillMethod::Vertical:
        // v runs from the top, so filling from the top keeps v 0..f and filling from the bottom
        // keeps 1-f..1.
        if (img.fillOrigin == 1) {
          rc.y += rc.h * (1 - f);
          uv.v1 = f;
        } else {
          uv.v0 = 1 - f;
        }
        rc.h *= f;
        break;
      case FillMethod::Radial360:
        DrawRadial(scene, tex, n.toScreen, rc, f, img.fillOrigin, img.fillClockwise, rgba);
        return;
    }
    DrawQuad(scene, tex, n.toScreen, rc, uv, rgba);
    return;
  }
  if (!tex) {
    // No sprite: a plain rectangle of the colour.
    DrawQuad(scene, tex, n.toScreen, rc, {}, rgba);
    return;
  }
  DrawQuad(scene, tex, n.toScreen, rc, {}, rgba);
}

// Everything a best-fit size depends on, with the limits and the box in screen pixels.
struct FitKey {
  TextRequest request;
  int minSize = 0, maxSize = 0, boxW = 0, boxH = 0;
  bool operator==(const FitKey&) const = default;
};
// The last fitted size of one text and the inputs it was found for; size 0 means not measured yet.
struct FitMemo {
  FitKey key;
  int size = 0;
};
std::map<Handle, FitMemo>& FitCache() {
  static std::map<Handle, FitMemo> m;
  return m;
}

void DrawText(SceneRenderer& scene, const UiNode& n, Text& t, const Button* button) {
  if (t.text.empty()) return;
  Color col = t.color;
  if (button) col = Mul(col, button->StateColor());
  const Rgba8 rgba = ToRgba8(col, t.alpha * n.alpha);
  if (rgba.a == 0) return;
  const float s = n.canvasScale;
  const Rect& rc = n.rect;
  // Pixel sizes come from canvasScale alone. A scale on the object's Transform stretches the
  // finished block and does not change the text request.
  const int boxW = int(std::lround(rc.w * s)), boxH = int(std::lround(rc.h * s));
  TextRequest req;
  req.text = t.text;
  req.family = t.font;
  req.style = t.fontStyle;
  req.alignment = t.alignment;
  req.lineSpacing = t.lineSpacing;
  // 0 asks for no wrapping, so a wrapped text in a box that rounds to nothing uses 1 instead.
  req.wrapWidth = t.wrap ? std::max(1, boxW) : 0;
  req.pixelSize = std::max(1, int(std::lround(float(t.fontSize) * s)));
  if (t.bestFit) {
    FitKey key{req, int(std::lround(float(t.minSize) * s)), int(std::lround(float(t.maxSize) * s)), boxW, boxH};
    // Best fit replaces the font size, so it is blanked in the key and a change of fontSize alone
    // does not start a new search.
    key.request.pixelSize = 0;
    // A first lookup creates an empty memo, whose size 0 forces the measurement. Later changes
    // overwrite the same entry, so a text holds one size at a time.
    FitMemo& memo = FitCache()[t.handle()];
    if (!(memo.key == key) || memo.size == 0) {
      memo.key = key;
      memo.size = Fonts::BestFit(req, key.minSize, key.maxSize, boxW, boxH);
    }
    req.pixelSize = memo.size;
  }
  const TextureView tex = scene.TextTexture(t.handle(), req);
  if (!tex) return;
  // The block in node units, placed in the rectangle by the alignment.
  const float bw = float(tex.width) / s, bh = float(tex.height) / s;
  const int col3 = AnchorColumn(t.alignment), row3 = AnchorRow(t.alignment);
  const float x = col3 == 0 ? rc.x : col3 == 1 ? rc.x + (rc.w - bw) / 2 : rc.x + rc.w - bw;
  // Upper edge of the block with y up: for a 40 high block in a rectangle from 0 to 100 it is 100,
  // 70 or 40 for the upper, middle and lower row.
  const float top = row3 == 0 ? rc.y + rc.h : row3 == 1 ? rc.y + (rc.h + bh) / 2 : rc.y + bh;
  Rect block{x, top - bh, bw, bh};
  // Unscaled, unturned texts land on whole pixels: crisp glyphs.
  Affine m = n.toScreen;
  if (std::fabs(m.b) < 1e-5f && std::fabs(m.c) < 1e-5f && std::fabs(std::fabs(m.a) - s) < 1e-4f &&
      std::fabs(std::fabs(m.d) - s) < 1e-4f) {
    // Moves a copy of the transform by at most half a pixel per axis, so the node's own layout
    // stays as it was.
    const Vec2 p = m.Apply({block.x, block.y + block.h});
    m.tx += std::round(p.x) - p.x;
    m.ty += std::round(p.y) - p.y;
  }
  DrawQuad(scene, tex, m, block, {}, rgba);
  ++scene.mutableStats().textsDrawn;
}

}  // namespace

void DrawUi(SceneRenderer& scene) {
  const std::vector<UiNode> nodes = Ui::Layout();
  if (nodes.empty()) return;
  // Pairs each button's graphic with the button, so the widget can take on its state colour and
  // sprites. If two buttons share a graphic, the first one found decides.
  std::vector<std::pair<const Graphic*, const Button*>> tinted;
  for (Button* b : FindObjectsOfType<Button>())
    if (const Graphic* g = b->graphic()) tinted.emplace_back(g, b);
  auto buttonFor = [&](const Graphic* g) -> const Button* {
    for (auto& [gr, b] : tinted)
      if (gr == g) return b;
    return nullptr;
  };
  SDL_SetRenderDrawBlendMode(scene.sdl(), SDL_BLENDMODE_BLEND);
  for (const UiNode& n : nodes) {
    // Skips this node only: children have nodes of their own, and one whose group ignores its
    // parents can still be visible.
    if (n.alpha <= 0) continue;
    for (Handle h : n.object->components()) {
      Component* c = detail::ResolveComponent(h);
      if (!c || !c->enabled()) continue;
      if (auto* img = dynamic_cast<Image*>(c)) DrawImage(scene, n, *img, buttonFor(img));
      else if (auto* txt = dynamic_cast<Text*>(c)) DrawText(scene, n, *txt, buttonFor(txt));
    }
  }
  // Forget best-fit sizes of texts that are gone.
  auto& fits = FitCache();
  // erase returns the following entry, which keeps the iteration valid while entries are removed.
  for (auto it = fits.begin(); it != fits.end();)
    it = detail::ResolveComponent(it->first) ? std::next(it) : fits.erase(it);
}

}  // namespace qe

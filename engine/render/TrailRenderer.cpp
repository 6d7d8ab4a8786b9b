/*
 * Keeps a list of points stamped with their birth time, oldest first, and draws them as a band of
 * triangles. Each LateUpdate advances a private clock, drops expired points and lays or moves the
 * head. Draw only reads that list and clock, giving each point two vertices, one on either side of
 * the path.
 */
#include "engine/render/TrailRenderer.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/SceneRenderer.h"
#include "engine/time/Time.h"

namespace qe {

void TrailRenderer::Clear() { points_.clear(); }

// Points left from before would otherwise be joined to the object's new place by a long stretch of
// ribbon.
void TrailRenderer::OnEnable() { Clear(); }

void TrailRenderer::LateUpdate() { Advance(realtime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

void TrailRenderer::Advance(float seconds) {
  clock_ += seconds;
  // The tail runs out first.
  size_t keep = 0;
  while (keep < points_.size() && clock_ - points_[keep].born > time) ++keep;
  if (keep) points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(keep));
  // Expiry has already run above, so a ribbon that no longer emits still shrinks away.
  if (!emitting) return;
  const Vec2 p = transform().position();
  // The gap tested is the one between the last two points, not the object's step. With 0.05 and
  // steps of 0.02, points lie at 0 and 0.02, the head slides to 0.04 and 0.06, and only then is
  // 0.08 laid as a new point.
  if (points_.size() >= 2 && (points_.back().pos - points_[points_.size() - 2].pos).Length() < minVertexDistance) {
    // Too close to lay a new point: the head follows the object.
    points_.back() = {p, clock_};
    return;
  }
  // A resting object gets no duplicate point. Its head is renewed instead, so it does not age.
  if (points_.empty() || (p - points_.back().pos).Length() > 0) points_.push_back({p, clock_});
  else points_.back().born = clock_;
}

void TrailRenderer::Draw(DrawContext& ctx) {
  // One point has no direction, and a lifetime of 0 would divide by zero in the age below.
  if (points_.size() < 2 || time <= 0) return;
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  v.reserve(points_.size() * 2);
  const float n = float(points_.size() - 1);
  const float ppu = ctx.pixelsPerUnit();
  for (size_t i = 0; i < points_.size(); ++i) {
    // Position along the ribbon by age: 0 at the head, 1 at the end of its life.
    const float age = Mathf::Clamp01((clock_ - points_[i].born) / time);
    // The direction runs from the previous to the next point, which evens out corners. At the ends
    // the point itself stands in for the missing neighbour.
    const Vec2 prev = points_[i == 0 ? 0 : i - 1].pos, next = points_[i + 1 < points_.size() ? i + 1 : i].pos;
    Vec2 d = next - prev;
    const float len = d.Length();
    // Neighbours on the same spot give no direction, so a fixed one avoids dividing by zero.
    d = len > 0 ? d / len : Vec2{1, 0};
    const Vec2 normal{-d.y, d.x};
    const float half = Mathf::Lerp(startWidth, endWidth, age) * 0.5f;
    const Color c{Mathf::Lerp(startColor.r, endColor.r, age), Mathf::Lerp(startColor.g, endColor.g, age),
                  Mathf::Lerp(startColor.b, endColor.b, age), Mathf::Lerp(startColor.a, endColor.a, age)};
    const Rgba8 col = ToRgba8(c, alpha);
    const SDL_Color sc{col.r, col.g, col.b, col.a};
    const Vec2 a = ctx.WorldToScreen(points_[i].pos + normal * half), b = ctx.WorldToScreen(points_[i].pos - normal * half);
    // Goes by index, not age: 0 at the oldest point, 1 at the head.
    const float u = float(i) / n;
    v.push_back({{a.x, a.y}, sc, {u, 0}});
    v.push_back({{b.x, b.y}, sc, {u, 1}});
  }
  for (int i = 0; i + 1 < int(points_.size()); ++i) {
    const int k = i * 2;
    // Two triangles per segment: the first uses vertices 0, 1, 2 and 1, 3, 2.
    idx.insert(idx.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
  }
  SDL_Texture* tex = nullptr;
  if (!sprite.empty()) {
    const TextureView t = ctx.scene().SpriteTexture(sprite, startWidth * ppu * 4);
    tex = t.texture;
    if (tex) {
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
  }
  // The sprite has been requested by now, so a collecting pass still learns of it without drawing.
  if (ctx.scene().collecting()) return;
  SDL_SetRenderDrawBlendMode(ctx.sdl(), SDL_BLENDMODE_BLEND);
  ctx.scene().PrepareGeometry(tex, true);
  SDL_RenderGeometry(ctx.sdl(), tex, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void TrailRenderer::Describe(Reflect<TrailRenderer> r) {
  QE_FIELD(r, time).Range(0, 1e4);
  QE_FIELD(r, startWidth).Range(0, 1e4);
  QE_FIELD(r, endWidth).Range(0, 1e4);
  QE_FIELD(r, startColor);
  QE_FIELD(r, endColor);
  QE_FIELD(r, alpha).Range(0, 1);
  QE_FIELD(r, minVertexDistance).Range(0, 1e4);
  QE_FIELD(r, emitting);
  QE_FIELD(r, realtime);
  QE_FIELD(r, sprite);
  QE_METHOD(r, Clear);
}

}  // namespace qe

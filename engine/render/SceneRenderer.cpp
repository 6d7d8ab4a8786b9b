/*
 * Turns the loaded scenes into SDL draws and keeps the textures they need. DrawFrame runs DrawPass
 * once with missing sprites only listed, makes them on worker threads, and runs it again if there
 * were any; the first frame's opening pass draws nothing at all. DrawPass pairs renderers with
 * cameras through Collect, and their Draw calls come back for textures and copies. The caches are
 * stamped with the frame counter, and entries unused for long enough are evicted after a frame.
 * SDL calls on the renderer stay on the calling thread; the workers only make pictures.
 */
#include "engine/render/Overlay.h"
#include "engine/render/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace qe {

namespace {
SceneRenderer* g_active = nullptr;

// Clamps first, then rounds to nearest: 0.5 becomes 128, and 1.7 becomes 255 instead of wrapping
// round.
uint8_t Byte(float v) {
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}  // namespace

Rgba8 ToRgba8(Color c, float alphaMul) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alphaMul)}; }

void Renderer::Describe(Reflect<Renderer> r) {
  QE_FIELD(r, sortingLayer);
  QE_FIELD(r, order);
}

SceneRenderer* ActiveSceneRenderer() { return g_active; }
void SetActiveSceneRenderer(SceneRenderer* renderer) { g_active = renderer; }

// ---- DrawContext ---------------------------------------------------------------------------

DrawContext::DrawContext(SceneRenderer& scene, const Camera* camera) : scene_(scene), camera_(camera) {
  // Without a camera the scale stays at 1 pixel per unit.
  if (!camera) return;
  ppu_ = camera->pixelsPerUnit();
  centre_ = camera->transform().position();
  const Rect& v = camera->viewport;
  const float W = float(Screen::width()), H = float(Screen::height());
  // Viewports measure y from the bottom, the screen from the top. The top half (y 0.5, h 0.5) of a
  // 600-pixel screen starts at (1 - 0.5 - 0.5) * 600 = 0 and has its centre at 150.
  viewCentre_ = {v.x * W + v.w * W / 2, (1 - v.y - v.h) * H + v.h * H / 2};
}

SDL_Renderer* DrawContext::sdl() const { return scene_.sdl(); }

Vec2 DrawContext::WorldToScreen(Vec2 w) const {
  // World y points up and screen y down, hence the minus. At 100 pixels per unit, with the camera
  // at the origin and the view centre at (400, 300), the point (1, 2) lands on (500, 100).
  return {viewCentre_.x + (w.x - centre_.x) * ppu_, viewCentre_.y - (w.y - centre_.y) * ppu_};
}

// ---- SceneRenderer -------------------------------------------------------------------------

SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0)
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
}

void SceneRenderer::SetSampling(SDL_Texture* texture, bool filtered) {
  // The software renderer gets nearest whatever was asked for.
  const SDL_ScaleMode want = filtered && !software_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
  SDL_ScaleMode now;
  // A GPU renderer rebinds the texture to change its mode: only when it changes.
  if (SDL_GetTextureScaleMode(texture, &now) != 0 || now != want) SDL_SetTextureScaleMode(texture, want);
}

void SceneRenderer::Copy(const TextureView& tex, const SDL_Rect* src, const SDL_FRect& dst, double angle,
                         const SDL_FPoint* centre, int flip) {
  // While collecting, a copy is dropped here; its texture has been asked for by then, which is
  // what that pass is for.
  if (!tex.texture || collecting_) return;
  const float sw = src ? float(src->w) : float(tex.width), sh = src ? float(src->h) : float(tex.height);
  // Whole turns count as upright, so 360 or -720 keeps the sharp sampling and the plain copy.
  const bool upright = std::fmod(angle, 360.0) == 0;
  // Under half a pixel of difference counts as unscaled: a 64-pixel texture drawn 64.4 wide is
  // still sampled with nearest.
  const bool ownSize = std::fabs(dst.w - sw) < 0.5f && std::fabs(dst.h - sh) < 0.5f;
  SetSampling(tex.texture, !(upright && ownSize));
  if (upright && flip == SDL_FLIP_NONE) SDL_RenderCopyF(renderer_, tex.texture, src, &dst);
  else SDL_RenderCopyExF(renderer_, tex.texture, src, &dst, angle, centre, SDL_RendererFlip(flip));
}

void SceneRenderer::PrepareGeometry(SDL_Texture* texture, bool transformed) {
  // A null texture means untextured geometry. The caller issues the draw itself, so the collecting
  // check in Copy does not cover it.
  if (texture) SetSampling(texture, transformed);
}

SceneRenderer::~SceneRenderer() {
  // Leaves no dangling pointer behind for ActiveSceneRenderer. The SDL renderer is not destroyed
  // here and must still exist, since the textures below belong to it.
  if (g_active == this) g_active = nullptr;
  for (auto& [k, t] : sprites_)
    if (t.view.texture) SDL_DestroyTexture(t.view.texture);
  for (auto& [k, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  if (dot_.texture) SDL_DestroyTexture(dot_.texture);
}

int SceneRenderer::outputWidth() const {
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(renderer_, &w, &h);
  // SDL reports a logical size of 0 when none is set; the real output size counts then.
  if (w <= 0) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int SceneRenderer::outputHeight() const {
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(renderer_, &w, &h);
  if (h <= 0) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

namespace {
// The surface stays the caller's. Returns null after logging when the texture can't be made.
SDL_Texture* Upload(SDL_Renderer* r, SDL_Surface* s) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (!t) {
    Log::Error(std::string("texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}
}  // namespace

TextureView SceneRenderer::SpriteTexture(const SpriteRef& sprite, float drawnPixels) {
  if (sprite.empty()) return {};
  const SpriteInfo* info = Sprites::Info(sprite.name);
  if (!info) return {};
  // Only vector sprites have size buckets; the others share bucket 0, so one texture serves them
  // at any size.
  const int bucket = info->vector ? Sprites::RasterBucket(*info, drawnPixels) : 0;
  if (recordDrawn_) drawn_.emplace_back(sprite.name, bucket);
  // One entry per name and bucket, such as "coin#128": the same sprite drawn at two sizes can hold
  // two textures.
  std::string key = sprite.name;
  key += '#';
  key += std::to_string(bucket);
  if (auto it = sprites_.find(key); it != sprites_.end()) {
    // The stamp is what keeps the entry from EvictSprites.
    it->second.usedFrame = stats_.frames;
    return it->second.view;
  }
  // The caller gets an empty view and skips its draw; DrawFrame runs the pass again once the
  // sprite is made. A sprite drawn twice is listed twice.
  if (deferMisses_) {
    misses_.emplace_back(sprite.name, bucket);
    return {};
  }
  TextureView view;
  if (auto raster = Sprites::Rasterise(sprite.name, bucket)) {
    view.texture = Upload(renderer_, raster->surface());
    view.width = raster->width();
    view.height = raster->height();
    ++stats_.textureUploads;
    // The texture is the copy that counts now; the disk cache (or librsvg) can make another.
    if (view.texture) Sprites::Release(sprite.name, bucket);
  }
  // A failure is stored too, as an empty view, so a broken sprite is not rasterised again in each
  // frame that asks for it.
  sprites_.emplace(std::move(key), SpriteEntry{view, stats_.frames});
  return view;
}

TextureView SceneRenderer::TextTexture(Handle owner, const TextRequest& request, int* missingGlyphs) {
  // One entry per owner, so a component that changes its text replaces its old texture instead of
  // adding another.
  TextEntry& e = texts_[owner];
  e.usedFrame = stats_.frames;
  // A text may have no surface and so no texture, which is why `made` is kept apart. A new font
  // generation makes even an unchanged request stale.
  if (!e.made || !(e.request == request) || e.fontGeneration != Fonts::Generation()) {
    if (deferTexts_) {
      // An owner is listed once per pass with its first request; a different second one is
      // rendered in the redraw.
      if (std::none_of(textMisses_.begin(), textMisses_.end(), [owner](const auto& m) { return m.first == owner; }))
        textMisses_.emplace_back(owner, request);
      if (missingGlyphs) *missingGlyphs = 0;
      return {};
    }
    e.fontGeneration = Fonts::Generation();
    // A view handed out earlier for this owner is invalid from here on, so callers must not keep
    // it across a change of text.
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    e.request = request;
    e.made = true;
    auto img = Fonts::Render(request);
    ++stats_.textRenders;
    e.width = img->width;
    e.height = img->height;
    e.missing = img->missingGlyphs;
    if (img->surface) e.texture = Upload(renderer_, img->surface);
  }
  if (missingGlyphs) *missingGlyphs = e.missing;
  return {e.texture, e.width, e.height};
}

TextureView SceneRenderer::Dot() {
  // Made on first use, even in a pass that defers sprites, and kept until the destructor. After a
  // failure the next call tries again.
  if (dot_.texture) return dot_;
  const int n = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return {};
  auto* px = static_cast<uint32_t*>(s->pixels);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres are mapped to -1..1, so the disc is symmetric: x 0 gives -0.984 and x 63
      // gives 0.984.
      const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Opaque up to 0.6 of the radius, then a straight fall to 0 at the rim: distance 0.8 gives
      // alpha 0.5.
      const float a = d >= 1 ? 0 : d < 0.6f ? 1 : 1 - (d - 0.6f) / 0.4f;
      // The pitch is in bytes, so it is divided by 4 to step in pixels. Transparent pixels are
      // white too, so filtering brings no dark edge and the colour modulation tints the disc
      // evenly.
      px[y * (s->pitch / 4) + x] = (uint32_t(a * 255 + 0.5f) << 24) | 0x00FFFFFF;
    }
  dot_.texture = Upload(renderer_, s);
  dot_.width = dot_.height = n;
  SDL_FreeSurface(s);
  return dot_;
}

void SceneRenderer::EvictSprites() {
  // Buckets a sprite passed through (a scale tween, a level left behind) go after a while.
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    // At 60 frames per second this is ten seconds without use. DrawFrame checks every 60th frame,
    // so an entry may stay a little longer.
    if (stats_.frames - it->second.usedFrame > 600) {
      if (it->second.view.texture) SDL_DestroyTexture(it->second.view.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
}

void SceneRenderer::EvictTexts() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    // Checked after each frame, and shorter than for sprites. Entries of owners that no longer
    // draw go this way too, as nothing else removes them before the destructor.
    if (stats_.frames - it->second.usedFrame > 120) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// A renderer shown by several cameras gets one item for each.
struct Item {
  Renderer* r;
  const Camera* cam;
};

void ClearViewport(SDL_Renderer* r, const Camera& cam) {
  const float W = float(Screen::width()), H = float(Screen::height());
  const Rect& v = cam.viewport;
  // Must round as ClipTo does, or the cleared area and the drawn area would differ by a pixel at
  // the edges.
  SDL_Rect rect{int(std::lround(v.x * W)), int(std::lround((1 - v.y - v.h) * H)), int(std::lround(v.w * W)),
                int(std::lround(v.h * H))};
  if (cam.clearFlags != CameraClear::SolidColor) return;
  const Rgba8 c = ToRgba8(cam.backgroundColor);
  // No blending: the fill replaces what is there, and the background's own alpha is ignored.
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
  SDL_RenderFillRect(r, &rect);
}

void ClipTo(SDL_Renderer* r, const Camera& cam) {
  const float W = float(Screen::width()), H = float(Screen::height());
  const Rect& v = cam.viewport;
  // A full-screen camera needs no clip, so the state is touched only when an earlier camera left
  // one on.
  if (v.x <= 0 && v.y <= 0 && v.w >= 1 && v.h >= 1) {
    if (SDL_RenderIsClipEnabled(r)) SDL_RenderSetClipRect(r, nullptr);
    return;
  }
  SDL_Rect rect{int(std::lround(v.x * W)), int(std::lround((1 - v.y - v.h) * H)), int(std::lround(v.w * W)),
                int(std::lround(v.h * H))};
  SDL_RenderSetClipRect(r, &rect);
}

std::vector<Item> Collect(const std::vector<Camera*>& cams) {
  std::vector<Item> items;
  // Remembers the answer for each such scene, a null one included, so Camera::ForScene is asked
  // once per scene and not once per renderer.
  std::vector<std::pair<uint32_t, const Camera*>> fallback;  // scenes without cameras of their own
  for (Renderer* r : FindObjectsOfType<Renderer>()) {
    const GameObject* go = r->gameObject();
    const uint32_t scene = go->sceneId();
    bool own = false;
    for (const Camera* c : cams)
      if (c->gameObject()->sceneId() == scene) {
        // Set before the layer test: a renderer whose layer its scene's cameras leave out stays
        // hidden and does not go to the fallback camera.
        own = true;
        if (c->Draws(go->layer)) items.push_back({r, c});
      }
    if (own) continue;
    const Camera* cam = nullptr;
    bool known = false;
    for (auto& [s, c] : fallback)
      if (s == scene) {
        cam = c;
        known = true;
        break;
      }
    if (!known) {
      cam = Camera::ForScene(scene);
      fallback.emplace_back(scene, cam);
    }
    if (cam && cam->Draws(go->layer)) items.push_back({r, cam});
  }
  // Sorted across all cameras at once; picking one camera's items later keeps the order. Layer
  // wins over order, so (-1, 5) comes before (0, -3), and the stable sort leaves equals as they
  // were found.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.r->sortingLayer != b.r->sortingLayer) return a.r->sortingLayer < b.r->sortingLayer;
    return a.r->order < b.r->order;
  });
  return items;
}

}  // namespace

void SceneRenderer::DrawFrame() {
  // The untextured program waits for the second frame: the start-up screens draw no plain fill
  // in their first frame, and on two cores its build (two programs) delayed that frame.
  if (stats_.frames == 1 && !software_) WarmUpPlainDraws();
  // New sprites (a first frame, a level's first frame) are rasterised on every core at once,
  // then the frame is drawn again with them.
  deferMisses_ = true;
  // In later frames a new or changed text is rendered on the spot, inside TextTexture.
  deferTexts_ = stats_.frames == 0;
  // A first frame is drawn once its pictures and texts are made: its first pass draws nothing,
  // which spares the software rasterisers a whole frame drawn over at once.
  collecting_ = stats_.frames == 0;
  misses_.clear();
  textMisses_.clear();
  drawn_.clear();
  DrawPass();
  deferMisses_ = false;
  deferTexts_ = false;
  // Taken before the flag is cleared: the first frame needs its second pass even when nothing was
  // missing, because its first drew nothing.
  const bool redraw = collecting_;
  collecting_ = false;
  if (redraw || !misses_.empty() || !textMisses_.empty()) {
    // Text on one worker (fonts are not shared between threads), sprites on the others.
    std::thread texts;
    // Sized before the worker starts, so each result has its own slot and no lock is needed. Until
    // the join, textMisses_ must not change, as the worker reads it.
    std::vector<std::unique_ptr<TextImage>> images(textMisses_.size());
    if (!textMisses_.empty())
      texts = std::thread([this, &images] {
        for (size_t i = 0; i < textMisses_.size(); ++i) images[i] = Fonts::Render(textMisses_[i].second);
      });
    if (stats_.frames == 0 && !software_) {
      // The GPU driver may build its drawing programs on first use (a software GL compiles
      // them): the first frame's kinds of draw are made once, out of sight, meanwhile.
      std::thread sprites([this] { Sprites::Prefetch(misses_); });
      // Runs on this thread because it draws with the SDL renderer; the rasterising moves to a
      // worker instead.
      WarmUpDraws();
      sprites.join();
    } else {
      Sprites::Prefetch(misses_);
    }
    // Must come before the loop below, which reads the images. Not joinable when no text was
    // listed.
    if (texts.joinable()) texts.join();
    for (size_t i = 0; i < textMisses_.size(); ++i) {
      TextEntry& e = texts_[textMisses_[i].first];
      // The entry is filled just as TextTexture would do it, with the same request and font
      // generation, so the redraw finds it current and does not render it again.
      e.fontGeneration = Fonts::Generation();
      if (e.texture) SDL_DestroyTexture(e.texture);
      e.texture = nullptr;
      e.request = std::move(textMisses_[i].second);
      e.made = true;
      ++stats_.textRenders;
      e.width = images[i]->width;
      e.height = images[i]->height;
      e.missing = images[i]->missingGlyphs;
      // The upload waits until here because it uses the SDL renderer, which the text worker must
      // not touch.
      if (images[i]->surface) e.texture = Upload(renderer_, images[i]->surface);
    }
    textMisses_.clear();
    misses_.clear();
    // Deferring is off by now, so anything still missing is made during this pass.
    DrawPass();
  }
  // Counted once per frame, after both passes, so they stamp the entries they use with the same
  // number.
  ++stats_.frames;
  EvictTexts();
  if (stats_.frames % 60 == 0) EvictSprites();
}

void SceneRenderer::WarmUpDraws() {
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
  if (!t) return;
  // White with alpha 0: blended, these draws leave the picture unchanged.
  const uint32_t px[4] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
  SDL_UpdateTexture(t, nullptr, px, 8);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // A modulation of 255 would count as none; 200 makes these draws use colour and alpha
  // modulation.
  SDL_SetTextureColorMod(t, 200, 200, 200);
  SDL_SetTextureAlphaMod(t, 200);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const SDL_FRect one{0, 0, 2, 2}, big{0, 0, 3, 3};
  const SDL_Vertex v[3] = {{{0, 0}, {255, 255, 255, 255}, {0, 0}},
                           {{3, 0}, {255, 255, 255, 255}, {1, 0}},
                           {{0, 3}, {255, 255, 255, 255}, {0, 1}}};
  // Both sampling modes, each with a plain copy, a turned copy and a triangle, the kinds of
  // textured draw that frames use.
  for (SDL_ScaleMode mode : {SDL_ScaleModeNearest, SDL_ScaleModeLinear}) {
    SDL_SetTextureScaleMode(t, mode);
    SDL_RenderCopyF(renderer_, t, nullptr, mode == SDL_ScaleModeNearest ? &one : &big);
    SDL_RenderCopyExF(renderer_, t, nullptr, &big, 30, nullptr, SDL_FLIP_NONE);
    SDL_RenderGeometry(renderer_, t, v, 3, nullptr, 0);
  }
  // SDL batches draws; the flush passes them to the driver now, not with the first real picture.
  SDL_RenderFlush(renderer_);
  SDL_DestroyTexture(t);
}

void SceneRenderer::WarmUpPlainDraws() {
  // Drawn before this frame's clear, so nothing of it shows.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Alpha 0 under blending leaves the pixel's colour as it was.
  SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 0);
  const SDL_FRect dot{0, 0, 1, 1};
  SDL_RenderFillRectF(renderer_, &dot);
  SDL_RenderFlush(renderer_);
}

void SceneRenderer::DrawPass() {
  // Reset per pass, so a frame drawn twice is not counted twice.
  stats_.spritesDrawn = 0;
  stats_.textsDrawn = 0;
  if (SDL_RenderIsClipEnabled(renderer_)) SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  const std::vector<Camera*> cams = Camera::AllCameras();
  auto coversScreen = [](const Camera* c) {
    const Rect& v = c->viewport;
    return c->clearFlags == CameraClear::SolidColor && v.x <= 0 && v.y <= 0 && v.w >= 1 && v.h >= 1;
  };
  // Black first, unless the first camera fills the screen itself: areas outside the viewports, or
  // under a camera that clears no colour, would otherwise keep old pixels.
  if (!collecting_ && (cams.empty() || !coversScreen(cams[0]))) SDL_RenderClear(renderer_);
  const std::vector<Item> items = Collect(cams);
  for (size_t i = 0; i < cams.size(); ++i) {
    const Camera* cam = cams[i];
    if (i == 0 && coversScreen(cam)) {
      // The first camera covers the screen: one clear to its colour instead of two passes.
      const Rgba8 c = ToRgba8(cam->backgroundColor);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
      if (!collecting_) SDL_RenderClear(renderer_);
    } else if (!collecting_) {
      ClearViewport(renderer_, *cam);
    }
    // Keeps a renderer that reaches past its camera's viewport out of the neighbouring ones.
    ClipTo(renderer_, *cam);
    DrawContext ctx(*this, cam);
    for (const Item& it : items)
      if (it.cam == cam) it.r->Draw(ctx);
  }
  // The last camera may have left its clip on, and the overlay covers the whole screen.
  if (SDL_RenderIsClipEnabled(renderer_)) SDL_RenderSetClipRect(renderer_, nullptr);
  // Also called in a collecting pass, so that the overlay's sprites and texts are listed with the
  // rest.
  if (Overlay* overlay = CurrentOverlay()) overlay->Draw(*this);
}

// Stands apart from DrawFrame: nothing is deferred, so missing textures are made on the spot, and
// the frame counter and the caches' eviction are left alone.
void SceneRenderer::DrawCamera(const Camera& camera) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  ClearViewport(renderer_, camera);
  DrawContext ctx(*this, &camera);
  // Collects for all cameras and then filters. Given this camera alone, Collect would take scenes
  // shown by other cameras for scenes without one and look up a fallback for them.
  for (const Item& it : Collect(Camera::AllCameras()))
    if (it.cam == &camera) it.r->Draw(ctx);
}

}  // namespace qe

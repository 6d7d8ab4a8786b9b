#pragma once
// Draws one frame of every loaded scene into an SDL renderer (a window's or an offscreen
// surface's): each enabled camera by depth (clearing its viewport to its colour, or not when
// it clears depth only) with the renderers of the scenes it shows, then the UI canvases over
// everything. Owns the textures made for that renderer: sprites per size bucket, texts per
// component and content.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/render/Font.h"
#include "engine/render/Sprite.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_FPoint;

namespace qe {

class Camera;
class SceneRenderer;

struct TextureView {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // texture pixels
  explicit operator bool() const { return texture != nullptr; }
};

// What a renderer's Draw gets: the SDL renderer, the camera and helpers.
class DrawContext {
 public:
  DrawContext(SceneRenderer& scene, const Camera* camera);
  SceneRenderer& scene() { return scene_; }
  SDL_Renderer* sdl() const;
  const Camera* camera() const { return camera_; }
  float pixelsPerUnit() const { return ppu_; }
  Vec2 WorldToScreen(Vec2 world) const;

 private:
  SceneRenderer& scene_;
  const Camera* camera_;
  float ppu_ = 1;
  Vec2 centre_, viewCentre_;
};

class SceneRenderer {
 public:
  explicit SceneRenderer(SDL_Renderer* renderer);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  SDL_Renderer* sdl() const { return renderer_; }
  // The whole frame at the renderer's output size (which qe::Screen is expected to match).
  void DrawFrame();
  // Only the given camera's part (its clear and its renderers), no UI: camera captures.
  void DrawCamera(const Camera& camera);

  // A sprite's texture for a drawn size in pixels (largest side); SVGs go through buckets.
  TextureView SpriteTexture(const SpriteRef& sprite, float drawnPixels);
  // A text's texture, re-made only when the request changes; `owner` keys the cache.
  TextureView TextTexture(Handle owner, const TextRequest& request, int* missingGlyphs = nullptr);
  // A soft white disc for particles without a sprite.
  TextureView Dot();

  // Every textured draw goes through these, which pick the sampling per copy: nearest where
  // filtering buys nothing (upright at the texture's own size: sprites are rasterised at their
  // drawn size bucket) or where it costs the most (the software renderer takes a far slower
  // path for filtered copies, rotated ones above all); linear for scaled or turned copies on a
  // GPU. `src` is a part of the texture, null for all of it; angle in degrees, clockwise.
  void Copy(const TextureView& tex, const SDL_Rect* src, const SDL_FRect& dst, double angle = 0,
            const SDL_FPoint* centre = nullptr, int flip = 0);
  // Before a textured SDL_RenderGeometry: `transformed` when the texture is not drawn upright
  // at its own size.
  void PrepareGeometry(SDL_Texture* texture, bool transformed);
  bool software() const { return software_; }
  // A first frame's first pass only finds what is missing: nothing of it is drawn.
  bool collecting() const { return collecting_; }

  struct Stats {
    int64_t frames = 0;
    int spritesDrawn = 0;     // last frame
    int textsDrawn = 0;       // last frame
    int textRenders = 0;      // total texts laid out and rasterised
    int textureUploads = 0;   // total sprite textures made
  };
  const Stats& stats() const { return stats_; }
  // Opt-in list of every (sprite, bucket) the last frame drew, repeats included: what a first
  // frame of that picture would have to rasterise (benchmarks).
  void RecordDrawnSprites(bool on) { recordDrawn_ = on; }
  const std::vector<std::pair<std::string, int>>& drawnSprites() const { return drawn_; }
  Stats& mutableStats() { return stats_; }
  int spriteTextureCount() const { return int(sprites_.size()); }
  int outputWidth() const;
  int outputHeight() const;

 private:
  struct TextEntry {
    TextRequest request;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0, missing = 0;
    int64_t usedFrame = 0;
    bool made = false;
    int fontGeneration = 0;
  };
  void EvictTexts();
  void DrawPass();

  void SetSampling(SDL_Texture* texture, bool filtered);

  SDL_Renderer* renderer_;
  bool software_ = false;
  struct SpriteEntry {
    TextureView view;
    int64_t usedFrame = 0;
  };
  void EvictSprites();
  std::map<std::string, SpriteEntry, std::less<>> sprites_;
  std::map<Handle, TextEntry> texts_;
  TextureView dot_;
  Stats stats_;
  // While set, sprites not yet rasterised are listed instead of drawn, then made in parallel.
  bool deferMisses_ = false;
  bool recordDrawn_ = false;
  std::vector<std::pair<std::string, int>> drawn_;
  std::vector<std::pair<std::string, int>> misses_;
  // The first frame's texts are listed the same way and laid out beside the sprites.
  bool deferTexts_ = false;
  bool collecting_ = false;
  std::vector<std::pair<Handle, TextRequest>> textMisses_;
  void WarmUpDraws();
  void WarmUpPlainDraws();
};

// The scene renderer of the running engine's display (null headless without drawing).
SceneRenderer* ActiveSceneRenderer();
void SetActiveSceneRenderer(SceneRenderer* renderer);

}  // namespace qe

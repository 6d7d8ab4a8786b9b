// A frame of 300 rotated 64-pixel sprites and 50 texts at 1280x720 through the engine, against
// a bare SDL loop drawing the same textures with the same renderer in the same run. The Paired
// benchmarks take engine and bare frames turn about and report the ratio of their medians.
//   offscreen: the software renderer into a surface (headless screenshots)
//   window:    a real window (needs DISPLAY, e.g. under Xvfb), vsync and pacing off
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using namespace qe;

constexpr int kSprites = 300, kTexts = 50;
constexpr float kPpu = 72;  // 720 pixels over a camera size of 5

struct Scene {
  std::unique_ptr<Harness> harness;
  std::vector<GameObject*> sprites;
  std::vector<GameObject*> texts;
};

Vec2 SpritePos(int i) { return {-8.0f + float(i % 20) * 0.85f, -4.2f + float(i / 20) * 0.6f}; }
float SpriteAngle(int i, int frame) { return float((i * 37 + frame * 3) % 360); }

std::unique_ptr<Scene> Build(bool window) {
  Screen::Reset();
  auto s = std::make_unique<Scene>();
  HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  bool ok = true;
  o.installers.push_back([&](Engine& e) {
    if (window) {
      WindowOptions w;
      w.vsync = false;
      ok = InstallWindow(e, w);
    } else {
      ok = InstallOffscreen(e, 1280, 720);
    }
  });
  s->harness = std::make_unique<Harness>(o);
  if (!ok) return nullptr;
  Platform::SetTargetFrameRate(0);
  CreateGameObject("Camera")->AddComponent<Camera>()->orthographicSize = 5;
  // The crate is 64 picture pixels: scale it to 64 screen pixels.
  const float scale = 64.0f / (64.0f / kSpritePixelsPerUnit * kPpu);
  for (int i = 0; i < kSprites; ++i) {
    GameObject* go = CreateGameObject("Sprite" + std::to_string(i));
    go->transform.SetPosition(SpritePos(i));
    go->transform.SetLocalScale({scale, scale});
    go->transform.SetRotation(SpriteAngle(i, 0));
    go->AddComponent<SpriteRenderer>()->sprite = i % 2 ? "sandbox/crate" : "sandbox/star";
    s->sprites.push_back(go);
  }
  GameObject* canvas = CreateGameObject("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
  for (int i = 0; i < kTexts; ++i) {
    GameObject* go = CreateGameObject("Text" + std::to_string(i), canvas);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = {-560.0f + float(i % 5) * 260, -300.0f + float(i / 5) * 64};
    rt->sizeDelta = {240, 40};
    auto* t = go->AddComponent<Text>();
    t->text = "Label " + std::to_string(i) + " Привет";
    t->fontSize = 22;
    s->texts.push_back(go);
  }
  s->harness->Step(2);  // rasterised, uploaded, laid out
  return s;
}

void Turn(Scene& s, int frame) {
  for (int i = 0; i < kSprites; ++i) s.sprites[size_t(i)]->transform.SetRotation(SpriteAngle(i, frame));
}

void EngineFrame(benchmark::State& state, bool window) {
  auto s = Build(window);
  if (!s) {
    state.SkipWithError("no display (run under Xvfb for the window figures)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    Turn(*s, ++frame);
    s->harness->Step(1);
  }
  state.counters["sprites"] = double(ActiveSceneRenderer()->stats().spritesDrawn);
  state.counters["texts"] = double(ActiveSceneRenderer()->stats().textsDrawn);
  state.counters["textRenders"] = double(ActiveSceneRenderer()->stats().textRenders);
  state.counters["uploads"] = double(ActiveSceneRenderer()->stats().textureUploads);
}

// The textures of the bare loop and how it samples them.
struct Bare {
  SDL_Renderer* r = nullptr;
  TextureView star, crate;
  std::vector<TextureView> labels;
  bool window = false;
  SDL_ScaleMode sprites = SDL_ScaleModeNearest, texts = SDL_ScaleModeNearest;
};

Bare MakeBare(bool window, SDL_ScaleMode sprites, SDL_ScaleMode texts) {
  SceneRenderer& scene = *ActiveSceneRenderer();
  Bare b;
  b.r = scene.sdl();
  b.window = window;
  b.sprites = sprites;
  b.texts = texts;
  b.star = scene.SpriteTexture(std::string("sandbox/star"), 64);
  b.crate = scene.SpriteTexture(std::string("sandbox/crate"), 64);
  // Its own text textures: the engine's text cache lets go of entries it has not drawn lately.
  for (int i = 0; i < kTexts; ++i) {
    TextRequest req;
    req.text = "Label " + std::to_string(i) + " Привет";
    req.pixelSize = 22;
    req.wrapWidth = 240;
    auto img = Fonts::Render(req);
    TextureView t;
    t.texture = SDL_CreateTextureFromSurface(b.r, img->surface);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    t.width = img->width;
    t.height = img->height;
    b.labels.push_back(t);
  }
  return b;
}

void FreeBare(Bare& b) {
  for (const TextureView& t : b.labels) SDL_DestroyTexture(t.texture);
  b.labels.clear();
}

void SetMode(SDL_Texture* t, SDL_ScaleMode m) {
  SDL_ScaleMode now;
  if (SDL_GetTextureScaleMode(t, &now) != 0 || now != m) SDL_SetTextureScaleMode(t, m);
}

// One frame of the bare loop: what a hand-written SDL program would do to draw the same.
void BareFrame(Bare& b, int frame) {
  SDL_Renderer* r = b.r;
  // A bare loop pumps events too.
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SetMode(b.star.texture, b.sprites);
  SetMode(b.crate.texture, b.sprites);
  for (const TextureView& t : b.labels) SetMode(t.texture, b.texts);
  SDL_SetRenderDrawColor(r, 48, 76, 120, 255);
  SDL_RenderClear(r);
  for (int i = 0; i < kSprites; ++i) {
    const TextureView& t = i % 2 ? b.crate : b.star;
    const Vec2 p = SpritePos(i);
    const SDL_FRect dst{640 + p.x * kPpu - 32, 360 - p.y * kPpu - 32, 64, 64};
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    SDL_RenderCopyExF(r, t.texture, nullptr, &dst, -double(SpriteAngle(i, frame)), nullptr, SDL_FLIP_NONE);
  }
  for (int i = 0; i < kTexts; ++i) {
    const TextureView& t = b.labels[size_t(i)];
    const SDL_FRect dst{float(-40 + (i % 5) * 260), float(640 - (i / 5) * 64), float(t.width), float(t.height)};
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    SDL_RenderCopyF(r, t.texture, nullptr, &dst);
  }
  if (b.window) SDL_RenderPresent(r);
  else SDL_RenderFlush(r);
}

// The same textures and the same renderer, with nothing of the engine around the draw calls.
void BareLoop(benchmark::State& state, bool window, SDL_ScaleMode sprites, SDL_ScaleMode texts) {
  auto s = Build(window);
  if (!s) {
    state.SkipWithError("no display (run under Xvfb for the window figures)");
    return;
  }
  Bare b = MakeBare(window, sprites, texts);
  int frame = 0;
  for (auto _ : state) BareFrame(b, ++frame);
  FreeBare(b);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Engine frames and bare frames taken turn about in one loop, so both see the same machine:
// the counters are the medians of each and their ratio.
void Paired(benchmark::State& state, bool window, SDL_ScaleMode sprites, SDL_ScaleMode texts) {
  auto s = Build(window);
  if (!s) {
    state.SkipWithError("no display (run under Xvfb for the window figures)");
    return;
  }
  Bare b = MakeBare(window, sprites, texts);
  std::vector<double> engine, bare;
  int frame = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    ++frame;
    const auto t0 = clock::now();
    Turn(*s, frame);
    s->harness->Step(1);
    const auto t1 = clock::now();
    BareFrame(b, frame);
    const auto t2 = clock::now();
    engine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  FreeBare(b);
  const double me = Median(engine), mb = Median(bare);
  state.counters["engine_ms"] = me;
  state.counters["bare_ms"] = mb;
  state.counters["ratio"] = mb > 0 ? me / mb : 0;
}

// The engine's drawing alone, without the rest of its frame.
void DrawOnly(benchmark::State& state, bool window) {
  auto s = Build(window);
  if (!s) {
    state.SkipWithError("no display (run under Xvfb for the window figures)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    Turn(*s, ++frame);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    ActiveSceneRenderer()->DrawFrame();
    if (window) SDL_RenderPresent(ActiveSceneRenderer()->sdl());
    else SDL_RenderFlush(ActiveSceneRenderer()->sdl());
  }
}

void BM_Offscreen_EngineFrame(benchmark::State& s) { EngineFrame(s, false); }
void BM_Offscreen_DrawOnly(benchmark::State& s) { DrawOnly(s, false); }
// SDL's default sampling (nearest): the peer of the offscreen figures.
void BM_Offscreen_BareSdlLoop(benchmark::State& s) { BareLoop(s, false, SDL_ScaleModeNearest, SDL_ScaleModeNearest); }
// Every copy filtered: what a software frame costs when it filters everything.
void BM_Offscreen_BareSdlLoopLinear(benchmark::State& s) { BareLoop(s, false, SDL_ScaleModeLinear, SDL_ScaleModeLinear); }
void BM_Offscreen_Paired(benchmark::State& s) { Paired(s, false, SDL_ScaleModeNearest, SDL_ScaleModeNearest); }
void BM_Window_EngineFrame(benchmark::State& s) { EngineFrame(s, true); }
void BM_Window_DrawOnly(benchmark::State& s) { DrawOnly(s, true); }
// On a GPU the turned sprites are filtered, the upright texts at their own size are not.
void BM_Window_BareSdlLoop(benchmark::State& s) { BareLoop(s, true, SDL_ScaleModeLinear, SDL_ScaleModeNearest); }
void BM_Window_Paired(benchmark::State& s) { Paired(s, true, SDL_ScaleModeLinear, SDL_ScaleModeNearest); }

BENCHMARK(BM_Offscreen_EngineFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Offscreen_DrawOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Offscreen_BareSdlLoop)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Offscreen_BareSdlLoopLinear)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Offscreen_Paired)->Unit(benchmark::kMillisecond)->MinTime(4);
BENCHMARK(BM_Window_EngineFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Window_DrawOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Window_BareSdlLoop)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Window_Paired)->Unit(benchmark::kMillisecond)->MinTime(4);

}  // namespace

BENCHMARK_MAIN();

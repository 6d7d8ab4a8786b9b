// The start-up banner's picture arriving while the menu is drawn: every frame from the request
// to the first frame that shows the picture is timed. The download and the decode run on the
// web workers; the frame loop only uploads the texture. Counters: the slowest frame while the
// picture is on its way and the frame that gets and draws it, against frames with nothing in
// flight; arrival_over_median_ms and stall_ms (against the slowest idle frame) stay under 1 ms.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/net/Web.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/render/WebPicture.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "game/screens/MenuManager.h"
#include "game/services/CrossPromo_BootUp.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like picture (noise: the slowest kind to decode) as PNG or JPEG bytes.
std::string NoisePicture(int w, int h, bool jpeg) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  std::mt19937 rng(7);
  auto* px = static_cast<uint32_t*>(s->pixels);
  for (int i = 0; i < w * h; ++i) px[i] = 0xff000000u | (rng() & 0x00ffffffu);
  test_support::TempFolder dir("bench-promo");
  const std::string file = dir.File(jpeg ? "p.jpg" : "p.png");
  if (jpeg)
    IMG_SaveJPG(s, file.c_str(), 92);
  else
    IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// range(0): 0 the banner's PNG (720x1280), 1 the same as JPEG, 2 an icon PNG (256x256).
void BM_PictureArrivingWhileDrawing(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string picture = kind == 2 ? NoisePicture(256, 256, false) : NoisePicture(720, 1280, kind == 1);
  test_support::LoopbackHttpServer server([&](const std::string&, const std::string&, const std::string&) {
    test_support::LoopbackHttpServer::Reply r;
    r.contentType = kind == 1 ? "image/jpeg" : "image/png";
    r.body = picture;
    return r;
  });

  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers = {[](qe::Engine& e) {
                    qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
                    s.web.allowLoopbackHttp = true;
                    qe::InstallWeb(e, qe::MakeCurlWebBackend(), s.web);
                    qe::InstallServices(e, {.settings = s, .adNetwork = std::make_unique<qe::ScriptedAdNetwork>()});
                  },
                  [](qe::Engine& e) { qe::InstallPhysics(e); }, [](qe::Engine& e) { qe::InstallInput(e); },
                  [](qe::Engine& e) { qe::InstallOffscreen(e, 450, 800); },
                  [](qe::Engine& e) { qe::InstallAudio(e, true); }};
  qe::Harness h(o);
  h.Load("Preloader");
  h.StepUntil([] { return MenuManager::instance && MenuManager::instance->mainMenu && MenuManager::instance->mainMenu->onScene; }, 600);
  h.StepSeconds(1.0);  // the curtain opens
  auto* boot = qe::FindObjectOfType<CrossPromo_BootUp>(true);
  if (!boot || !boot->icon || !boot->crossPromo) {
    state.SkipWithError("no banner in the menu scene");
    return;
  }

  // The banner stays up (showing the last picture) so that a frame differs only by the new
  // picture: frames while it is on its way, the frame that gets it and draws it (uploading its
  // texture), against the same frames with nothing in flight (the bare peer).
  std::vector<double> idle, inFlight, arrival;
  int frames = 0, failures = 0;
  boot->crossPromo->SetActive(true);
  qe::SpriteRef previous;
  auto frame = [&] {
    const auto t = Clock::now();
    h.Step(1);
    const double ms = Ms(Clock::now() - t);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return ms;
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 20; ++i) idle.push_back(frame());
    state.ResumeTiming();
    bool arrived = false;
    qe::SpriteRef sprite;
    qe::WebPicture::Fetch(server.Url("/picture"), [&](const qe::WebPictureResult& r) {
      arrived = true;
      if (!r.ok()) {
        ++failures;
        return;
      }
      sprite = r.sprite;
      boot->icon->sprite = r.sprite;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!arrived && Clock::now() < deadline) {
      const double ms = frame();
      ++frames;
      (arrived ? arrival : inFlight).push_back(ms);
    }
    state.PauseTiming();
    for (int i = 0; i < 2; ++i) idle.push_back(frame());
    if (!previous.empty()) qe::WebPicture::Release(previous);
    previous = sprite;
    state.ResumeTiming();
  }
  auto maxOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  const double idleMax = maxOf(idle), flightMax = maxOf(inFlight), arrivalMax = maxOf(arrival);
  state.counters["idle_median_ms"] = Median(idle);
  state.counters["idle_max_ms"] = idleMax;
  state.counters["in_flight_max_ms"] = flightMax;
  state.counters["arrival_max_ms"] = arrivalMax;
  state.counters["stall_ms"] = std::max(flightMax, arrivalMax) - idleMax;
  state.counters["arrival_over_median_ms"] = arrivalMax - Median(idle);
  state.counters["frames"] = double(frames) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["failures"] = failures;
  state.counters["picture_kb"] = double(picture.size()) / 1024.0;
}
BENCHMARK(BM_PictureArrivingWhileDrawing)->Arg(0)->Arg(1)->Arg(2)->Iterations(8)->Unit(benchmark::kMillisecond);

// The decode alone (what the worker spends), for scale.
void BM_PictureDecode(benchmark::State& state) {
  const std::string picture = NoisePicture(720, 1280, state.range(0) == 1);
  for (auto _ : state) {
    std::string why;
    SDL_Surface* s = qe::WebPicture::Decode(picture, &why);
    benchmark::DoNotOptimize(s);
    SDL_FreeSurface(s);
  }
}
BENCHMARK(BM_PictureDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

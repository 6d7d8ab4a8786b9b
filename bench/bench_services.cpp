// Services on the main thread: one analytics event as the game reports it (both services,
// line built in memory), the frame commit that writes a frame's lines, and frames stepped
// while a fetch to a stalling loopback server is in flight (the fetch must never hold one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/net/Web.h"
#include "engine/platform/Platform.h"
#include "engine/services/Services.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

namespace {

std::unique_ptr<qe::Engine> MakeEngine() {
  qe::EngineOptions o;
  o.deterministic = true;
  auto e = std::make_unique<qe::Engine>(o);
  qe::ServicesOptions so;
  so.settings = qe::ServiceSettings{};
  so.settings->analyticsMaxFileBytes = 8 << 20;
  so.adNetwork = std::make_unique<qe::ScriptedAdNetwork>();
  qe::InstallServices(*e, std::move(so));
  return e;
}

// A level-start report: the analytics-service event and the engine's level event.
void BM_AnalyticsEvent(benchmark::State& state) {
  auto e = MakeEngine();
  e->Step(1);
  qe::Services::Analytics().SetCollectionEnabled(true);
  int i = 0;
  for (auto _ : state) {
    const std::string level = "3_" + std::to_string(++i % 24);
    qe::Services::Analytics().LogEvent("Level_" + level + "_Start");
    qe::Services::EngineEvents().LevelStart(level);
    if ((i & 1023) == 0) {
      state.PauseTiming();
      qe::Services::Flush();  // memory only: no data folder
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AnalyticsEvent);

// Writing a frame's ten lines to both files with the commit.
void BM_AnalyticsCommit(benchmark::State& state) {
  test_support::TempFolder dir("bench-analytics");
  qe::Platform::SetDataFolderOverride(dir.path());
  auto e = MakeEngine();
  e->Step(1);
  qe::Services::Analytics().SetCollectionEnabled(true);
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      qe::Services::Analytics().LogEvent("Level_1_1_Start");
      qe::Services::EngineEvents().LevelStart("1_1");
    }
    qe::Services::Flush();
  }
  e.reset();
  qe::Platform::SetDataFolderOverride("");
}
BENCHMARK(BM_AnalyticsCommit);

// Frames while a request waits on a server that answers after 2 s: the frame time must stay
// that of an idle engine.
void BM_FrameWhileFetching(benchmark::State& state) {
  test_support::LoopbackHttpServer server([](const std::string&, const std::string&, const std::string&) {
    test_support::LoopbackHttpServer::Reply r;
    r.delayMillis = 2000;
    r.body = "{}";
    return r;
  });
  qe::EngineOptions o;
  o.deterministic = true;
  qe::Engine e(o);
  qe::WebSettings ws;
  ws.allowLoopbackHttp = true;
  ws.timeoutSeconds = 30;
  qe::InstallWeb(e, qe::MakeCurlWebBackend(), ws);
  e.Step(1);
  const bool fetching = state.range(0) != 0;
  bool done = false;
  if (fetching) qe::Web::Get(server.Url("/slow"), [&](const qe::WebResponse&) { done = true; });
  for (auto _ : state) e.Step(1);
  state.counters["in_flight"] = fetching && !done ? 1 : 0;
}
BENCHMARK(BM_FrameWhileFetching)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

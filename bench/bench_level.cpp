// A busy level: the seven animals, every level object and props up to 40 bodies, headless,
// for the 3 seconds after the owl is released while a pile of props tumbles (bodies awake).
//   LevelFrames   whole engine frames of the level (game code, physics, animators, input)
//   RawBox2D      the same level's Box2D world stepped directly from the same start
// sim_x_realtime is simulated seconds per wall second (target: at least 300).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/LinkedAssets.h"
#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/level/Universe.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFrames = 180;  // 3 s of game time, 150 physics steps
// The counts must cover the same stretch: 180 frames at 60 a second and 150 steps of 0.02 s both
// make 3 s. The 3.0 in both sim_x_realtime counters depends on it too, so change them together.
constexpr int kSteps = 150;

// Formats one prefab instance as JSON. `set` is the inside of an object, without its braces, and
// when empty the whole "set" key is left out: Inst("Coin", "coin", -7, -1.9f) gives {"prefab":
// "level/Coin", "id": "coin", "position": [-7, -1.9]}. Text beyond 511 characters would be cut
// off, leaving broken JSON.
std::string Inst(const char* prefab, const char* id, float x, float y, const std::string& set = "") {
  char buf[512];
  std::snprintf(buf, sizeof buf, R"({"prefab": "level/%s", "id": "%s", "position": [%g, %g]%s%s%s})", prefab, id,
                double(x), double(y), set.empty() ? "" : R"(, "set": {)", set.c_str(), set.empty() ? "" : "}");
  return buf;
}

std::string AssetsDir() {
  static test_support::LinkedAssets assets("quillory-bench-level");
  // The initialiser runs on the first call only, so later loads reuse the scene file already
  // written.
  static const std::string dir = [] {
    std::string objs = R"({"id": "universe", "name": "Universe", "components": [{"type": "Universe", "mainCamera": "@cam"}]},
{"id": "cam", "name": "LevelCamera", "components": [{"type": "Camera", "orthographicSize": 9}]},
{"name": "Ground", "prefab": "level/Ground", "position": [0, -3], "scale": [6, 1]})";
    // A hand-kept tally that decides how many props follow. The ground is not in it, and objects
    // added with 0 leave it unchanged.
    int bodies = 0;
    // Puts the comma before the object, which works because the text above already holds the first
    // three.
    auto add = [&](const std::string& o, int b) {
      objs += ",\n" + o;
      bodies += b;
    };
    add(Inst("Elephant", "elephant", 2.5f, -1.75f), 1);
    add(Inst("Penguin", "penguin", 0.2f, -1.95f), 1);
    add(Inst("Owl", "owl", -0.15f, 1.0f), 1);
    add(Inst("Pig", "pig", -3.0f, -2.0f), 1);
    add(Inst("Giraffe", "giraffe", -5.0f, -1.1f), 1);
    add(Inst("Zebra", "zebra", 6.0f, -2.0f), 1);
    add(Inst("Cow", "cow", 8.0f, -1.9f), 1);
    add(Inst("Item", "item", 0.95f, -1.1f), 0);
    add(Inst("Coin", "coin", -7.0f, -1.9f), 0);
    add(Inst("LevelTimer", "timer", -6.0f, 6.0f), 0);
    // The "@" names refer to ids given in this scene, so renaming the owl or pig instance means
    // changing them here as well.
    add(Inst("DeadLine", "deadline", 0.0f, -10.0f, R"("DeadLine.animals": ["@owl", "@pig"])"), 0);
    add(Inst("WayPoint", "wp0", -9.0f, 4.0f), 0);
    add(Inst("Mover", "mover", -9.0f, 1.0f, R"("MoveObjectByPoints.points": ["@wp0"])"), 1);
    add(Inst("Seesaw", "seesaw", 4.5f, 0.5f), 1);
    add(Inst("Pendulum", "pendulum", -2.0f, 6.0f), 1);
    add(R"({"name": "Tutorial", "components": [{"type": "Suit", "suit": 2}]})", 0);
    // A pile of props dropped onto the stage keeps the world busy.
    for (int i = 0; bodies < 40; ++i) {
      // The seven animals, mover, seesaw and pendulum make 10, so i runs from 0 to 29: ten props
      // of each kind, in rows of eight.
      const char* kind = i % 3 == 0 ? "Ball" : i % 3 == 1 ? "Box" : "Plank";
      add(Inst(kind, ("prop" + std::to_string(i)).c_str(), -8.0f + float(i % 8) * 2.1f, 3.0f + float(i / 8) * 1.3f), 1);
    }
    assets.Write("scenes/Bench_Level.json", "{\"format\": 1, \"objects\": [\n" + objs + "\n]}\n");
    return assets.path();
  }();
  return dir;
}

// Gives both benchmarks their common start, two frames after the owl is tapped. A failed load or
// tap aborts the program, so a level that never got going is not timed.
std::unique_ptr<qe::Harness> Loaded() {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = AssetsDir();
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  auto h = std::make_unique<qe::Harness>(o);
  if (!h->Load("Bench_Level")) std::abort();
  h->Step(2);
  if (!h->Tap("Owl")) std::abort();
  h->Step(2);
  return h;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Kinematic bodies are left out here, though bodies_moving counts them, so the two counters can
// differ even with everything awake.
int AwakeBodies(b2World& w) {
  int n = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) n += b->GetType() == b2_dynamicBody && b->IsAwake();
  return n;
}

void BM_LevelFrames(benchmark::State& state) {
  double total = 0;
  int awake = 0, dynamic = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = Loaded();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    h->Step(kFrames);
    const double s = Seconds(Clock::now() - t0);
    total += s;
    // With UseManualTime this is the time reported; loading and teardown stay out of it.
    state.SetIterationTime(s);
    state.PauseTiming();
    // The world has to be read before the harness is reset below. Both counts are overwritten on
    // each pass, so the counters show the last episode, not an average.
    b2World* w = h->engine().GetSystem<qe::PhysicsSystem>()->RawWorld(h->engine().activeScene());
    awake = w ? AwakeBodies(*w) : 0;
    dynamic = 0;
    for (b2Body* b = w ? w->GetBodyList() : nullptr; b; b = b->GetNext()) dynamic += b->GetType() != b2_staticBody;
    h.reset();
    state.ResumeTiming();
  }
  // Ten episodes taking 0.1 s in total give 3 * 10 / 0.1 = 300, so the target allows 10 ms an
  // episode.
  state.counters["sim_x_realtime"] = 3.0 * double(state.iterations()) / total;
  state.counters["bodies_moving"] = dynamic;
  state.counters["awake_at_end"] = awake;
}

void BM_RawBox2D(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = Loaded();
    b2World* w = h->engine().GetSystem<qe::PhysicsSystem>()->RawWorld(h->engine().activeScene());
    // Without a world there is nothing to step, so this aborts where the frame benchmark would
    // report zeros.
    if (!w) std::abort();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    // Steps the engine's own world behind its back, with the physics system's iteration counts, so
    // the solver settings match while game code and animators stay idle.
    for (int i = 0; i < kSteps; ++i)
      w->Step(0.02f, qe::PhysicsSystem::kVelocityIterations, qe::PhysicsSystem::kPositionIterations);
    const double s = Seconds(Clock::now() - t0);
    total += s;
    state.SetIterationTime(s);
    state.PauseTiming();
    h.reset();
    state.ResumeTiming();
  }
  state.counters["sim_x_realtime"] = 3.0 * double(state.iterations()) / total;
}

// The minimum of one second counts manual time only, so the run lasts longer by its untimed loads.
BENCHMARK(BM_LevelFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawBox2D)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

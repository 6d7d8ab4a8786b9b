// A 200-body pile of boxes and circles (the size of a busy level), stepped three ways from
// the same start for the same 300 steps (6 s, the pile falls and settles). The raw world is
// the engine's twin (same shapes, mass data and creation order), and the Overhead run checks
// that both end in the very same positions, so the difference is the engine's own cost:
//   RawBox2D       b2World::Step on the same bodies, nothing else
//   PhysicsStep    the engine's physics step: hand-move sync, Box2D, transforms, events
//   EngineFrame    whole engine frames of exactly one fixed step each
//   Overhead       raw and engine frames interleaved in one run, with the ratio
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "support/TempFolder.h"

using namespace qe;

namespace {

constexpr int kSteps = 300;
constexpr int kColumns = 20, kRows = 10;

struct Spot {
  float x, y;
  bool box;
};

std::vector<Spot> Layout() {
  std::vector<Spot> out;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col)
      out.push_back({-9.5f + float(col) + 0.15f * float(row % 3), 0.6f + 1.05f * float(row), (row + col) % 2 == 0});
  return out;
}

const b2Vec2 kGround[4] = {{-12, 30}, {-12, 0}, {12, 0}, {12, 30}};

// The engine's world comes from a scene file, as a level's does; the raw world is built in
// the same order with the same shapes and mass data, so both run the very same simulation.
std::string AssetsDir() {
  static const test_support::TempFolder folder("quillory-bench-physics");
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    const fs::path d = folder.path();
    fs::create_directories(d / "scenes");
    std::ofstream f(d / "scenes" / "Pile.json");
    f << "{\"format\": 1, \"objects\": [\n";
    f << R"({"name": "Ground", "components": [{"type": "EdgeCollider2D", "points": [[-12, 30], [-12, 0], [12, 0], [12, 30]]}]})";
    char buf[512];
    int n = 0;
    for (const Spot& s : Layout()) {
      std::snprintf(buf, sizeof buf,
                    ",\n{\"name\": \"Body%d\", \"tag\": \"Animals\", \"position\": [%.9g, %.9g], \"components\": "
                    "[{\"type\": \"Rigidbody2D\"}, %s]}",
                    n++, double(s.x), double(s.y),
                    s.box ? R"({"type": "BoxCollider2D", "size": [0.8, 0.8], "friction": 0.5})"
                          : R"({"type": "CircleCollider2D", "radius": 0.4, "bounciness": 0.2})");
      f << buf;
    }
    f << "\n]}\n";
    return d.string();
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  return dir;
}

// What PhysicsSystem::ApplyMass does for one shape of density 1.
void SetMass(b2Body* b, const b2Shape& shape) {
  b2MassData one;
  shape.ComputeMass(&one, 1);
  double m = one.mass, cx = double(one.mass) * one.center.x, cy = double(one.mass) * one.center.y;
  cx /= m;
  cy /= m;
  double ic = double(one.I) - m * (cx * cx + cy * cy);
  if (ic < 0) ic = 0;
  b2MassData md;
  md.mass = float(m);
  md.center.Set(float(cx), float(cy));
  float icf = float(ic);
  const float dcc = md.mass * b2Dot(md.center, md.center);
  float about = dcc + icf;
  for (int k = 0; k < 64 && !(about - dcc > 0); ++k) {
    icf *= 2;
    about = dcc + icf;
  }
  md.I = about - dcc > 0 ? about : 0;
  b->SetMassData(&md);
}

std::unique_ptr<b2World> RawWorld() {
  auto w = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  b2BodyDef gd;
  b2Body* ground = w->CreateBody(&gd);
  for (int i = 0; i < 3; ++i) {
    b2EdgeShape e;
    e.SetTwoSided(kGround[i], kGround[i + 1]);
    b2FixtureDef fd;
    fd.shape = &e;
    fd.friction = 0.4f;
    ground->CreateFixture(&fd);
  }
  for (const Spot& s : Layout()) {
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position.Set(s.x, s.y);
    bd.angularDamping = 0.05f;
    b2Body* b = w->CreateBody(&bd);
    b2FixtureDef fd;
    fd.density = 0;
    b2PolygonShape box;
    b2CircleShape circle;
    if (s.box) {
      const b2Vec2 v[4] = {{-0.4f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}};
      box.Set(v, 4);
      fd.shape = &box;
      fd.friction = 0.5f;
    } else {
      circle.m_radius = 0.4f;
      fd.shape = &circle;
      fd.friction = 0.4f;
      fd.restitution = 0.2f;
    }
    b->CreateFixture(&fd);
    SetMass(b, *fd.shape);
  }
  w->Step(0.02f, PhysicsSystem::kVelocityIterations, PhysicsSystem::kPositionIterations);  // as the load frame does
  return w;
}

std::unique_ptr<Engine> EngineWorld() {
  RegisterEngineTypes();
  EngineOptions o;
  o.assetsDir = AssetsDir();
  o.deterministic = true;
  o.frameNanos = kFixedStepNanos;  // one fixed step per frame
  auto e = std::make_unique<Engine>(o);
  InstallPhysics(*e);
  if (!e->LoadScene("Pile", LoadSceneMode::Single)) std::abort();
  e->Step(1);  // creates the pile (and takes the first step)
  return e;
}

// Sum of the bodies' final positions: equal sums say both runs did the same work.
double Checksum(b2World& w) {
  double sum = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) sum += double(b->GetPosition().x) * 3 + b->GetPosition().y;
  return sum;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double g_rawSum = 0, g_engineSum = 0;

double RawEpisode() {
  auto w = RawWorld();
  const auto t0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) w->Step(0.02f, PhysicsSystem::kVelocityIterations, PhysicsSystem::kPositionIterations);
  const double s = Seconds(Clock::now() - t0);
  g_rawSum = Checksum(*w);
  return s;
}

double EngineSum(Engine& e) {
  b2World* w = e.GetSystem<PhysicsSystem>()->RawWorld(e.activeScene());
  return w ? Checksum(*w) : 0;
}

double PhysicsEpisode() {
  auto e = EngineWorld();
  PhysicsSystem* p = e->GetSystem<PhysicsSystem>();
  const auto t0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) p->OnFixedStep(kFixedStepNanos);
  const double s = Seconds(Clock::now() - t0);
  g_engineSum = EngineSum(*e);
  return s;
}

double FrameEpisode() {
  auto e = EngineWorld();
  const auto t0 = Clock::now();
  e->Step(kSteps);
  const double s = Seconds(Clock::now() - t0);
  g_engineSum = EngineSum(*e);
  return s;
}

void Report(benchmark::State& state, double total) {
  state.counters["us_per_step"] = total * 1e6 / (double(state.iterations()) * kSteps);
}

void BM_RawBox2D(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const double s = RawEpisode();
    total += s;
    state.SetIterationTime(s);
  }
  Report(state, total);
}

void BM_PhysicsStep(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const double s = PhysicsEpisode();
    total += s;
    state.SetIterationTime(s);
  }
  Report(state, total);
}

void BM_EngineFrame(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const double s = FrameEpisode();
    total += s;
    state.SetIterationTime(s);
  }
  Report(state, total);
}

// Interleaved so both see the same machine state; overhead_pct is the engine frame's cost
// above raw Box2D (target: at most 15).
void BM_Overhead(benchmark::State& state) {
  double raw = 0, physics = 0, frame = 0;
  bool same = true;
  for (auto _ : state) {
    raw += RawEpisode();
    physics += PhysicsEpisode();
    same = same && g_engineSum == g_rawSum;
    frame += FrameEpisode();
    same = same && g_engineSum == g_rawSum;
  }
  state.counters["same_simulation"] = same ? 1 : 0;
  const double steps = double(state.iterations()) * kSteps;
  state.counters["raw_us"] = raw * 1e6 / steps;
  state.counters["physics_us"] = physics * 1e6 / steps;
  state.counters["frame_us"] = frame * 1e6 / steps;
  state.counters["physics_overhead_pct"] = (physics / raw - 1) * 100;
  state.counters["frame_overhead_pct"] = (frame / raw - 1) * 100;
}

BENCHMARK(BM_RawBox2D)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PhysicsStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Overhead)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

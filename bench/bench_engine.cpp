// Engine core costs: a busy frame, loading a scene, compiling a scene file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app/Harness.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/time/Tween.h"
#include "support/TempFolder.h"

namespace {

class Spinner : public qe::Component {
 public:
  float speed = 1;
  qe::ObjRef buddy;
  int label = 0;
  void Update() override { transform().SetLocalRotation(transform().localRotation() + speed * qe::Time::deltaTime()); }
  // Adds one to the counter each time it is resumed and never ends by itself, so the pointer must
  // stay valid as long as the routine is stepped.
  qe::Routine Tick(int* counter) {
    for (;;) {
      ++*counter;
      co_await qe::NextFrame();
    }
  }
  // The field names double as the keys that SceneText writes for each component.
  static void Describe(qe::Reflect<Spinner> r) {
    QE_FIELD(r, speed);
    QE_FIELD(r, buddy);
    QE_FIELD(r, label);
  }
};

// Objects fill rows of 20: number 45 sits at [5, 2]. Each one's buddy is the object before it,
// "@o44" here, so references always point backwards; the first has none.
std::string SceneText(int objects) {
  std::string s = R"({"format": 1, "objects": [)";
  for (int i = 0; i < objects; ++i) {
    if (i) s += ",";
    s += R"({"id": "o)" + std::to_string(i) + R"(", "name": "Object)" + std::to_string(i) + R"(", "position": [)" +
         std::to_string(i % 20) + ", " + std::to_string(i / 20) +
         R"(], "components": [{"type": "Spinner", "speed": 2.5, "label": )" + std::to_string(i) +
         (i ? R"(, "buddy": "@o)" + std::to_string(i - 1) + "\"" : "") + "}]}";
  }
  return s + "]}";
}

// The statics write both scene files on the first call only, and the folder object lives until
// exit so that later harnesses can still load from it.
std::string AssetsWith300() {
  static const test_support::TempFolder folder("quillory-bench-engine");
  static const std::string dir = [] {
    const std::string d = folder.path();
    std::filesystem::create_directories(d + "/scenes");
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(d + "/scenes/Big.json") << SceneText(300);
    std::ofstream(d + "/scenes/Empty.json") << R"({"format": 1, "objects": []})";
    return d;
  }();
  return dir;
}

// Registers the types first, since the scene files name Spinner. Some benchmarks call this for the
// registration alone and drop the result.
qe::HarnessOptions Options() {
  qe::RegisterEngineTypes();
  qe::Register<Spinner>("Spinner");
  qe::HarnessOptions o;
  o.assetsDir = AssetsWith300();
  return o;
}

// `objects` objects with an Update each, a fifth of them with a live routine, a tenth with a
// running tween.
struct Busy {
  std::unique_ptr<qe::Harness> h;
  int counter = 0;
};

std::unique_ptr<Busy> MakeBusy(int objects) {
  // On the heap, so the address of counter that the routines hold stays the same when the pointer
  // is returned.
  auto b = std::make_unique<Busy>();
  b->h = std::make_unique<qe::Harness>(Options());
  b->h->Load("Empty");
  std::vector<Spinner*> spinners;
  for (int i = 0; i < objects; ++i) {
    qe::GameObject* go = qe::CreateGameObject("S" + std::to_string(i));
    spinners.push_back(go->AddComponent<Spinner>());
  }
  // Routines go to the first fifth and tweens start at the halfway point: with 1,000 objects that
  // is 0 to 199 and 500 to 599, so no object carries both.
  for (int i = 0; i < objects / 5; ++i) spinners[size_t(i)]->StartCoroutine(spinners[size_t(i)]->Tick(&b->counter));
  for (int i = 0; i < objects / 10; ++i)
    qe::Tweens::Move(spinners[size_t(objects / 2 + i)]->gameObject(), {10, 10}, 1.0f).SetLoops(-1, qe::LoopType::Yoyo);
  // Gets the work of the first frames out of the way before a caller starts timing.
  b->h->Step(2);
  return b;
}

void BM_BusyFrame(benchmark::State& state) {
  const int objects = int(state.range(0));
  auto b = MakeBusy(objects);
  for (auto _ : state) b->h->Step(1);
  benchmark::DoNotOptimize(b->counter);
  // Rate and invert together give elapsed time divided by objects times iterations, in seconds: 50
  // µs a frame for 1,000 objects is 50e-9, which the console shows as 50n.
  state.counters["ns_per_object"] = benchmark::Counter(
      double(objects) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BusyFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Needs at least one frame, since an empty list has no middle. With an even count it takes the
// upper of the two middle values: index 200 of 400.
double MedianFrameNanos(Busy& b, int frames) {
  std::vector<double> t;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    b.h->Step(1);
    t.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The cost per object at 1,000 and at 100,000 objects measured in one run, and their ratio
// (a cost that grows with the number of objects shows as a ratio well above 1).
void BM_BusyFrameScaling(benchmark::State& state) {
  // Overwritten in every round, so the counters report the last one.
  double small = 0, large = 0;
  for (auto _ : state) {
    {
      // Its own block destroys the small set before the large one is built, so the two never run
      // side by side.
      auto b = MakeBusy(1000);
      small = MedianFrameNanos(*b, 400) / 1000;
    }
    {
      auto b = MakeBusy(100000);
      // Fewer frames suffice for a steady median, as each one already covers 100 times as many
      // objects.
      large = MedianFrameNanos(*b, 20) / 100000;
    }
  }
  state.counters["ns_per_object_1000"] = small;
  state.counters["ns_per_object_100000"] = large;
  state.counters["ratio"] = small > 0 ? large / small : 0;
}
BENCHMARK(BM_BusyFrameScaling)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 300-object scene from its cached template: the load call plus the frame that creates it.
void BM_Load300ObjectScene(benchmark::State& state) {
  qe::Harness h(Options());
  // This load fills the template cache, which keeps parsing out of the timed loop.
  h.Load("Big");
  for (auto _ : state) {
    // Single mode replaces the copy from the round before, so the object count does not grow.
    h.engine().LoadScene("Big", qe::LoadSceneMode::Single);
    h.Step(1);
  }
}
BENCHMARK(BM_Load300ObjectScene)->Unit(benchmark::kMicrosecond);

// The first load of a file: parse, validate, resolve references.
void BM_CompileScene(benchmark::State& state) {
  Options();
  const std::string text = SceneText(int(state.range(0)));
  for (auto _ : state) {
    std::string error;
    // Compile is handed the text itself, so no file reading is timed.
    auto t = qe::TemplateCache::Compile("Big.json", text, false, nullptr, &error);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_CompileScene)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The peer: the same text through a bare JSON parse, nothing checked.
void BM_BareJsonParse(benchmark::State& state) {
  const std::string text = SceneText(int(state.range(0)));
  for (auto _ : state) {
    // The false turns exceptions off: bad text would give a discarded value instead of a throw.
    auto j = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(j);
  }
}
BENCHMARK(BM_BareJsonParse)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

// Compile and bare parse of 3,000 objects turn about: the medians and their ratio.
void BM_CompilePaired(benchmark::State& state) {
  Options();
  const std::string text = SceneText(3000);
  std::vector<double> compile, bare;
  using clock = std::chrono::steady_clock;
  // Both jobs are timed in the same round, so a slow spell of the machine tends to touch both and
  // disturbs their ratio less.
  for (auto _ : state) {
    const auto t0 = clock::now();
    std::string error;
    auto t = qe::TemplateCache::Compile("Big.json", text, false, nullptr, &error);
    benchmark::DoNotOptimize(t);
    // Freed before the clock is read, so the compile time includes tearing down its result, just
    // as the bare parse below includes freeing its tree.
    t.reset();
    const auto t1 = clock::now();
    auto j = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(j);
    j = nullptr;
    const auto t2 = clock::now();
    compile.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  // Takes a copy, so sorting leaves the caller's list in order. An empty list gives 0, which the
  // ratio below guards against.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double mc = median(compile), mb = median(bare);
  state.counters["compile_us"] = mc;
  state.counters["bare_us"] = mb;
  state.counters["ratio"] = mb > 0 ? mc / mb : 0;
}
BENCHMARK(BM_CompilePaired)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

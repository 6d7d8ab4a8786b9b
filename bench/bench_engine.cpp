// Engine core costs: a busy frame, loading a scene, compiling a scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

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
  qe::Routine Tick(int* counter) {
    for (;;) {
      ++*counter;
      co_await qe::NextFrame();
    }
  }
  static void Describe(qe::Reflect<Spinner> r) {
    QE_FIELD(r, speed);
    QE_FIELD(r, buddy);
    QE_FIELD(r, label);
  }
};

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

std::string AssetsWith300() {
  static const test_support::TempFolder folder("quillory-bench-engine");
  static const std::string dir = [] {
    const std::string d = folder.path();
    std::filesystem::create_directories(d + "/scenes");
    std::ofstream(d + "/scenes/Big.json") << SceneText(300);
    std::ofstream(d + "/scenes/Empty.json") << R"({"format": 1, "objects": []})";
    return d;
  }();
  return dir;
}

qe::HarnessOptions Options() {
  qe::RegisterEngineTypes();
  qe::Register<Spinner>("Spinner");
  qe::HarnessOptions o;
  o.assetsDir = AssetsWith300();
  return o;
}

// 1,000 objects with an Update each, 200 live routines, 100 running tweens.
void BM_BusyFrame(benchmark::State& state) {
  qe::Harness h(Options());
  h.Load("Empty");
  int counter = 0;
  std::vector<Spinner*> spinners;
  for (int i = 0; i < 1000; ++i) {
    qe::GameObject* go = qe::CreateGameObject("S" + std::to_string(i));
    spinners.push_back(go->AddComponent<Spinner>());
  }
  for (int i = 0; i < 200; ++i) spinners[size_t(i)]->StartCoroutine(spinners[size_t(i)]->Tick(&counter));
  for (int i = 0; i < 100; ++i)
    qe::Tweens::Move(spinners[size_t(500 + i)]->gameObject(), {10, 10}, 1.0f).SetLoops(-1, qe::LoopType::Yoyo);
  h.Step(2);
  for (auto _ : state) h.Step(1);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

// A 300-object scene from its cached template: the load call plus the frame that creates it.
void BM_Load300ObjectScene(benchmark::State& state) {
  qe::Harness h(Options());
  h.Load("Big");
  for (auto _ : state) {
    h.engine().LoadScene("Big", qe::LoadSceneMode::Single);
    h.Step(1);
  }
}
BENCHMARK(BM_Load300ObjectScene)->Unit(benchmark::kMicrosecond);

// The first load of a file: parse, validate, resolve references.
void BM_Compile300ObjectScene(benchmark::State& state) {
  Options();
  const std::string text = SceneText(300);
  for (auto _ : state) {
    std::string error;
    auto t = qe::TemplateCache::Compile("Big.json", text, false, nullptr, &error);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_Compile300ObjectScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

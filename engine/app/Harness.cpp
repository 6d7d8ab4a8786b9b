#include "engine/app/Harness.h"

#include <cmath>

namespace qe {

Harness::Harness(HarnessOptions options) {
  RegisterEngineTypes();
  EngineOptions eo;
  eo.assetsDir = options.assetsDir;
  eo.saveDir = options.saveDir;
  eo.deterministic = true;
  eo.seed = options.seed;
  engine_ = std::make_unique<Engine>(eo);
  for (auto& install : options.installers) install(*engine_);
}

Harness::~Harness() = default;

bool Harness::Load(std::string_view scene) {
  if (!engine_->LoadScene(scene, LoadSceneMode::Single)) return false;
  Step(1);
  return true;
}

void Harness::StepSeconds(double seconds) {
  const double frames = seconds * 1e9 / double(engine_->options().frameNanos);
  Step(int(std::ceil(frames - 1e-9)));
}

bool Harness::StepUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    Step(1);
    if (done()) return true;
  }
  return false;
}

GameObject* Harness::Find(std::string_view nameOrPath) const { return engine_->FindObject(nameOrPath, false); }
GameObject* Harness::FindAny(std::string_view path) const { return engine_->FindObject(path, true); }

}  // namespace qe

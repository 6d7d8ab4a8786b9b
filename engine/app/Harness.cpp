/*
 * Boots an engine in deterministic mode and drives it from outside: lookups go to the engine, taps
 * and keys to the global Input, and frames advance through Step. Taps, key presses and scene loads
 * step only once the request was accepted, so a false result from them means no frame ran.
 */
#include "engine/app/Harness.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/Key.h"
#include "engine/time/DateText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace qe {

Harness::Harness(HarnessOptions options) {
  RegisterEngineTypes();
  EngineOptions eo;
  eo.assetsDir = options.assetsDir;
  eo.saveDir = options.saveDir;
  eo.deterministic = true;
  eo.seed = options.seed;
  // A culture that is already pinned wins, and pinnedCulture_ then stays false so the destructor
  // leaves it alone. This comes before the engine is built and the installers run, so they already
  // see the culture.
  if (!options.culture.empty() && !Culture::IsPinned()) {
    Culture::SetCurrent(Culture::Named(options.culture));
    pinnedCulture_ = true;
  }
  engine_ = std::make_unique<Engine>(eo);
  for (auto& install : options.installers) install(*engine_);
}

Harness::~Harness() {
  // The engine goes first, so its teardown still runs under the pinned culture.
  engine_.reset();
  if (pinnedCulture_) Culture::ResetCurrent();
}

bool TapThroughInput(GameObject* go) {
  if (!go) return false;
  Vec2 centre;
  if (go->GetComponent<RectTransform>() && Ui::ScreenCenter(go, centre)) return Input::TapAt(centre);
  return Input::TapObject(go);
}

bool Harness::Tap(std::string_view nameOrPath) {
  if (!TapThroughInput(Find(nameOrPath))) return false;
  Step(2);
  return true;
}

bool Harness::TapAt(Vec2 pixels) {
  if (!Input::TapAt(pixels)) return false;
  Step(2);
  return true;
}

bool Harness::PressKey(std::string_view key) {
  const Key k = KeyFromName(key);
  if (k == Key::None || !Input::PressKey(k)) return false;
  Step(2);
  return true;
}

bool Harness::Load(std::string_view scene) {
  if (!engine_->LoadScene(scene, LoadSceneMode::Single)) return false;
  Step(1);
  return true;
}

void Harness::StepSeconds(double seconds) {
  const double frames = seconds * 1e9 / double(engine_->options().frameNanos);
  // The 1e-9 slack keeps rounding noise just above a whole number from costing a frame; 2.5 frames
  // still become 3.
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

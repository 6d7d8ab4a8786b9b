#pragma once
// Boots an engine headless and deterministically for whole-game tests, benchmarks and
// scripts: memory store (or a save folder), manual wall clock, fixed 1/60 s frames.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
// The harness drives whole games: it brings the engine faces tests and tools use with it.
#include "engine/scene/SceneManager.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"

namespace qe {

struct HarnessOptions {
  std::string assetsDir;  // required
  std::string saveDir;    // empty: memory store
  uint64_t seed = 20261223;
  // Date and time texts in tests follow this culture, not the developer's settings (unless the
  // test pinned one itself).
  std::string culture = "en_US.UTF-8";
  // Engine modules (physics, input, ...) to install; the app passes the same list.
  std::vector<std::function<void(Engine&)>> installers;
};

// Presses a widget at its centre, or an object at its collider's centre, through the real
// input path (released a frame later). False when nothing shows it.
bool TapThroughInput(GameObject* object);

class Harness {
 public:
  explicit Harness(HarnessOptions options);
  ~Harness();

  Engine& engine() { return *engine_; }
  KeyValueStore& store() { return engine_->store(); }
  ManualWallClock& clock() { return *engine_->manualClock(); }

  // Loads a scene as the only scene and runs the frame that creates it.
  bool Load(std::string_view scene);
  void Step(int frames = 1) { engine_->Step(frames); }
  // Whole frames covering `seconds` of real time (1/60 s each, rounded up).
  void StepSeconds(double seconds);
  // Steps until `done` holds (checked after each frame); false after `maxFrames`.
  bool StepUntil(const std::function<bool()>& done, int maxFrames);

  // A tap through the real input path (UI first, then colliders), pressed and released over
  // two frames. False when the object is not active or nothing shows it.
  bool Tap(std::string_view nameOrPath);
  bool TapAt(Vec2 pixels);
  // A key press (down this frame, up the next), e.g. "Escape" for the back key.
  bool PressKey(std::string_view key);

  GameObject* Find(std::string_view nameOrPath) const;  // active objects
  GameObject* FindAny(std::string_view path) const;     // also inactive, by path

 private:
  std::unique_ptr<Engine> engine_;
  bool pinnedCulture_ = false;
};

}  // namespace qe

#pragma once
// Animator: named states with keyframed clips, an integer parameter "state" that picks the
// state whose number it is, and triggers. Controllers are data files,
// assets/animations/NAME.json (format in engine/anim/README.md).
//
// Setting "state" to the value it has does nothing; entering a state restarts its clip; turning
// the object on restarts the default state, and turning it off puts back every property its
// clips moved (a screen shown again starts from its opening, not from its closing pose). Clip
// events call methods of the animator's object by name for every event time in (previous
// sample, current sample], in order, and stop when one turns the object off or changes the
// state. Game time unless the animator or the controller says real time (screens must animate
// while the game is paused).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

struct AnimController;

class Animator : public Component {
 public:
  std::string controller;  // name under assets/animations, without ".json"
  bool realtime = false;
  float speed = 1;

  void SetInteger(std::string_view param, int value);
  int GetInteger(std::string_view param) const;
  void SetTrigger(std::string_view trigger);
  void ResetTrigger(std::string_view trigger);
  void Play(std::string_view state);  // enters the state (restarting it)
  const std::string& currentState() const;
  bool IsInState(std::string_view state) const { return currentState() == state; }
  float stateTime() const { return float(stateNanos_) / 1e9f; }
  bool hasController() const { return ctrl_ != nullptr; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // The engine's animator phase.
  void Advance(int64_t gameDeltaNanos, int64_t realDeltaNanos);

  static void Describe(Reflect<Animator> r);

 private:
  struct Binding;
  void Enter(int stateIndex);
  void Sample(bool fireEvents, int64_t fromNanos, int64_t toNanos);
  void Bind();
  void RestoreBases();

  std::shared_ptr<const AnimController> ctrl_;
  std::vector<std::pair<std::string, int>> params_;
  std::vector<std::string> triggers_;
  std::vector<std::shared_ptr<Binding>> bindings_;  // per state, per track
  int state_ = -1;
  int64_t stateNanos_ = 0;
  uint64_t enterSerial_ = 0;
};

// Loads (and caches) a controller of the running engine's assets; null with `error` set (the
// first time) when missing or faulty. The other form names the assets folder, for workers and
// tools that have no engine.
std::shared_ptr<const AnimController> LoadAnimController(std::string_view name, std::string* error = nullptr);
std::shared_ptr<const AnimController> LoadAnimController(const std::string& assetsDir, std::string_view name,
                                                         std::string* error = nullptr);
// Checks one controller file's text: "" or its first fault ("label: path: what is wrong").
std::string CheckAnimationText(std::string_view label, std::string_view name, std::string_view text);

}  // namespace qe

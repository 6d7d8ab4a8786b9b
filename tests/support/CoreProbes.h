/*
 * Test components append "label.event" lines to one shared log in call order, so a test can check
 * which engine hooks ran and when. Updates are only counted, which keeps frames out of the log.
 * The log outlives scenes and harnesses, so a test that compares it as a whole has to clear it
 * first.
 */
#pragma once
// Components that write down every hook they get, for engine tests.
#include <string>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/Engine.h"
#include "engine/time/Routine.h"

namespace probes {

std::vector<std::string>& Log();  // "A.Awake", "A.Start", ...
void Clear();
void Register();

class Probe : public qe::Component {
 public:
  std::string label;
  int number = 0;
  float scale = 0;
  bool flag = false;
  bool keepAlive = false;
  bool destroySelfInAwake = false;
  bool activateTargetInAwake = false;
  qe::ObjRef target;
  qe::ObjRef received;
  int hits = 0;
  int updates = 0;

  void Awake() override;
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { ++updates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Hit() { ++hits; Note("Hit"); }
  void SetNumber(int v) { number = v; Note("SetNumber " + std::to_string(v)); }
  void SetScale(float v) { scale = v; }
  void SetLabel(std::string v) { label = std::move(v); }
  void SetFlag(bool v) { flag = v; }
  void SetObject(qe::GameObject* go) { received = go; }
  // Noted after the deactivation, so anything SetActive logs on the way stands before HideSelf.
  void HideSelf() { gameObject()->SetActive(false); Note("HideSelf"); }

  // Routines used by the time tests.
  qe::Routine WaitGame(double s, int* done) {
    co_await qe::WaitForSeconds(s);
    ++*done;
  }
  qe::Routine WaitReal(double s, int* done) {
    co_await qe::WaitForSecondsRealtime(s);
    ++*done;
  }
  // Never ends by itself. It counts before it waits, so three finished waits leave four ticks.
  qe::Routine Counter(int* ticks) {
    for (;;) {
      ++*ticks;
      co_await qe::NextFrame();
    }
  }
  // Adds two in all: WaitGame adds one after half a second, then this routine adds its own.
  qe::Routine Nested(int* done) {
    co_await WaitGame(0.5, done);
    ++*done;
  }

  // The label is read at the time of the note, so SetLabel changes later entries only.
  void Note(const std::string& what) { Log().push_back(label + "." + what); }
  static void Describe(qe::Reflect<Probe> r);
};

// Asks to be created first in its scene.
class FirstProbe : public Probe {
 public:
  static void Describe(qe::Reflect<FirstProbe> r) { r.CreateFirst(); }
};

class Caller : public qe::Component {
 public:
  qe::EventList onClick;
  static void Describe(qe::Reflect<Caller> r) { QE_FIELD(r, onClick); }
};

inline qe::HarnessOptions Options() {
  Register();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_FIXTURES "/core";
  return o;
}

}  // namespace probes

/*
 * Keeps the one process-wide log that the probes write to and registers the probe types by name.
 * Describe lists what the engine can reach through reflection.
 */
#include "support/CoreProbes.h"

namespace probes {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
void Clear() { Log().clear(); }

// The note comes first, so Awake is on record even when the probe goes on to destroy itself.
void Probe::Awake() {
  Note("Awake");
  if (keepAlive) qe::DontDestroyOnLoad(gameObject());
  if (destroySelfInAwake) qe::Destroy(gameObject());
  if (activateTargetInAwake && target) target->SetActive(true);
}

void Probe::Describe(qe::Reflect<Probe> r) {
  QE_FIELD(r, label);
  QE_FIELD(r, number).Range(-1000, 1000);
  QE_FIELD(r, scale);
  QE_FIELD(r, flag);
  QE_FIELD(r, keepAlive);
  QE_FIELD(r, destroySelfInAwake);
  QE_FIELD(r, target);
  QE_METHOD(r, Hit);
  QE_METHOD(r, SetNumber);
  QE_METHOD(r, SetScale);
  QE_METHOD(r, SetLabel);
  QE_METHOD(r, SetFlag);
  QE_METHOD(r, SetObject);
  QE_METHOD(r, HideSelf);
}

void Register() {
  qe::RegisterEngineTypes();
  qe::Register<Probe>("Probe");
  qe::Register<FirstProbe, Probe>("FirstProbe");
  qe::Register<Caller>("Caller");
}

}  // namespace probes

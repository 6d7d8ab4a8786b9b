#pragma once
// An invisible trigger under the level: the listed animals falling in lose the level, at once
// or after `time` seconds, unless the elephant has been bumped awake first.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"

class Elephant;

class DeadLine : public qe::Component {
 public:
  std::vector<qe::ObjRef> animals;
  int32_t time = 0;
  std::vector<qe::ObjRef> timerAnimals;
  std::vector<qe::ObjRef> queAnimals;
  std::vector<qe::ObjRef> _queAnimals;
  qe::Ref<Elephant> elephant;

  void Awake() override;
  void OnTriggerEnter2D(qe::Collider2D* other) override;
  qe::Routine CountTimer();

  static void Describe(qe::Reflect<DeadLine> r);

 private:
  bool Armed() const;
};

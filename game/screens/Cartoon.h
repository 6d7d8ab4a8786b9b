#pragma once
// The short cartoon behind the level selection's cartoon button: a scene of its own that opens
// the curtain, plays for `length` seconds (a tap or the back key ends it sooner) and then,
// behind the curtain, goes back to the level selection with the stage's music.
#include <string>

#include "engine/core/Component.h"

class Cartoon : public qe::Component {
 public:
  float length = 15;
  std::string music = "music";
  float skippableAfter = 0.5f;  // a tap still on its way from the button does not skip

  void Start() override;
  void Update() override;
  void Finish();

  static void Describe(qe::Reflect<Cartoon> r);

 private:
  double played_ = 0;
  bool finishing_ = false;
};

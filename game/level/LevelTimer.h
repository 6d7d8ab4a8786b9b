#pragma once
// Sets the level's countdown for the third star; the HUD shows it, or its own world label
// when the level runs without the menu scene. The controller does the counting.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/TextMesh.h"

class LevelTimer : public qe::Component {
 public:
  int32_t timer = 0;
  qe::Ref<qe::TextMesh> text;

  void Awake() override;
  void Update() override;

  static void Describe(qe::Reflect<LevelTimer> r);
};

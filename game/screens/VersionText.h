#pragma once
// The credits' rights line with the game's version, written when the label comes on.
#include <string>

#include "engine/core/Component.h"

class VersionText : public qe::Component {
 public:
  void OnEnable() override;
  // The line for a range ending in `lastYear`.
  static std::string Line(int lastYear);
  static void Describe(qe::Reflect<VersionText> r);
};

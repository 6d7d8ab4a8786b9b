#pragma once
// The menu scene's backdrop switcher: exactly one entry of its list is on.
#include <vector>

#include "engine/core/Component.h"

class Background : public qe::Component {
 public:
  static qe::Ref<Background> instance;
  std::vector<qe::ObjRef> backgrounds;  // 0: the menu, n: stage n

  void Awake() override;
  static void Set(int stage);

  static void Describe(qe::Reflect<Background> r);
};

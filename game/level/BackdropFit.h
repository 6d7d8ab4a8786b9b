#pragma once
// Scales a backdrop picture so it covers its camera's whole view at any window shape: the art is
// drawn for 16:9 and 4:3, a wider or taller window would show the camera's bare colour.
#include "engine/core/Component.h"

class BackdropFit : public qe::Component {
 public:
  qe::ObjRef camera;    // the object with the camera that draws this backdrop
  float width = 17.77;  // the picture's size in world units at scale 1: a hair under 16:9 at
  float height = 10;    // camera size 5, so a 1280 x 720 view rasterises it at 1280, not 1536

  void LateUpdate() override;

  static void Describe(qe::Reflect<BackdropFit> r);
};

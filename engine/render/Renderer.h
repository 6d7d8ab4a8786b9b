#pragma once
// The base of everything a camera draws in the world: sprites, particles, trails, world texts.
// Renderers draw in ascending (sortingLayer, order), creation order among equals, each by the
// camera that shows its scene (Camera::ForScene).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

class DrawContext;

class Renderer : public Component {
 public:
  int sortingLayer = 0;  // coarse: background < default (0) < foreground
  int order = 0;         // within the layer

  virtual void Draw(DrawContext& /*ctx*/) {}

  static void Describe(Reflect<Renderer> r);
};

// Colour times alpha, each channel in 0..1, to 0..255 bytes.
struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};
Rgba8 ToRgba8(Color c, float alphaMul = 1);

}  // namespace qe

#pragma once
// A text in the world, drawn by the camera that shows its scene at its object's position
// (a level's own countdown label). `size` is the font's pixel size in world units, so the
// text keeps its world size on every screen; `alignment` says which point of the text block
// sits on the object.
#include <string>

#include "engine/render/Font.h"
#include "engine/render/Renderer.h"

namespace qe {

class TextMesh : public Renderer {
 public:
  std::string text;
  std::string font;  // family; "" is the default sans-serif
  FontStyle fontStyle = FontStyle::Normal;
  float size = 0.5f;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float wrapWidth = 0;  // world units; 0: no wrapping
  float lineSpacing = 1;
  Color color;
  float alpha = 1;

  void Draw(DrawContext& ctx) override;
  static void Describe(Reflect<TextMesh> r);
};

}  // namespace qe

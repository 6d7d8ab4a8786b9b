#pragma once
// A UI label. Font by family through fontconfig ("Arial" and "Arial.ttf" reach the
// metric-compatible system font); characters the font lacks come from fallback fonts.
// fontSize is in canvas units; the text is rasterised at its size on the screen.
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"

namespace qe {

class Text : public Graphic {
 public:
  std::string text;
  std::string font;  // "" is the default sans-serif
  FontStyle fontStyle = FontStyle::Normal;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;       // break lines at the rectangle's width
  bool bestFit = false;   // the largest size in [minSize, maxSize] that fits the rectangle
  int minSize = 10;
  int maxSize = 40;
  float lineSpacing = 1;

  static void Describe(Reflect<Text> r);
};

}  // namespace qe

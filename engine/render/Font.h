#pragma once
// Text to pixels: a font family is resolved through fontconfig ("Arial" or "Arial.ttf" finds
// the metric-compatible system font), and every character the font lacks is drawn with the
// first font fontconfig ranks next that has it, so one label can mix Latin, Cyrillic,
// Vietnamese, Chinese, Japanese and Korean. Layout: lines broken at spaces (and between CJK
// characters) to a width, each line aligned left, centre or right.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace qe {

// Where a text sits in its box: upper, middle, lower rows of left, centre, right (the order
// scene files number them in).
enum class TextAnchor : uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
enum class FontStyle : uint8_t { Normal, Bold, Italic, BoldItalic };

inline int AnchorColumn(TextAnchor a) { return int(a) % 3; }  // 0 left, 1 centre, 2 right
inline int AnchorRow(TextAnchor a) { return int(a) / 3; }     // 0 top, 1 middle, 2 bottom

struct TextRequest {
  std::string text;
  std::string family;  // "" is the default sans-serif
  FontStyle style = FontStyle::Normal;
  int pixelSize = 16;
  int wrapWidth = 0;  // pixels; 0 keeps each paragraph on one line
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;
  bool operator==(const TextRequest&) const = default;
};

// White text on transparent (straight alpha), to be tinted when drawn.
struct TextImage {
  SDL_Surface* surface = nullptr;  // null for an empty text
  int width = 0, height = 0;
  int lines = 0;
  int missingGlyphs = 0;  // characters no installed font has (drawn as the font's box)
  TextImage() = default;
  ~TextImage();
  TextImage(const TextImage&) = delete;
  TextImage& operator=(const TextImage&) = delete;
};

struct TextSize {
  int width = 0, height = 0;
  int lines = 0;
  int missingGlyphs = 0;
};

namespace Fonts {
// The font file fontconfig picks for a family and style (and its face index in a collection).
std::string Resolve(std::string_view family, FontStyle style, int* faceIndex = nullptr);
TextSize Measure(const TextRequest& request);
std::unique_ptr<TextImage> Render(const TextRequest& request);
// The largest size in [minSize, maxSize] whose layout fits a box (wrapping when the request
// wraps); minSize when none fits.
int BestFit(TextRequest request, int minSize, int maxSize, int boxWidth, int boxHeight);

// Prefer one language's letter forms where fonts differ (Chinese and Japanese share code
// points): an ISO code such as "ja", "zh-cn", "ko"; "" for none.
void SetLanguageHint(std::string lang);
// Off: only the requested font draws, so characters it lacks show as boxes (tests compare).
void SetFallback(bool enabled);
// Changes whenever the above change what a request draws (caches of drawn texts compare it).
int Generation();
// Starts fontconfig and ranks the default family's fonts on a worker thread, so that the cost
// overlaps the window's start-up; every call above waits for it.
void WarmUpAsync();
// Closes every open font (tests; shutdown).
void Shutdown();
}  // namespace Fonts

}  // namespace qe

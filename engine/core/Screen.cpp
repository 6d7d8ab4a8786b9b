/*
 * Keeps one process-wide record of the drawing surface that the getters read and the setters
 * overwrite as given, without checks or notification.
 */
#include "engine/core/Screen.h"

namespace qe::Screen {
namespace {
struct State {
  int w = 1280, h = 720;
  float dpi = 96;
  int nativeW = 1280, nativeH = 720;
  bool full = false;
  PlatformKind kind = PlatformKind::Desktop;
};
State g;
}  // namespace

int width() { return g.w; }
int height() { return g.h; }
float dpi() { return g.dpi; }
int nativeWidth() { return g.nativeW; }
int nativeHeight() { return g.nativeH; }
bool fullScreen() { return g.full; }
PlatformKind platform() { return g.kind; }
void Set(int w, int h, float d) { g.w = w; g.h = h; g.dpi = d; }
void SetNative(int w, int h) { g.nativeW = w; g.nativeH = h; }
void SetFullScreen(bool f) { g.full = f; }
void SetPlatform(PlatformKind k) { g.kind = k; }
// Density and native size keep their values.
void SetResolution(int w, int h, bool f) { g.w = w; g.h = h; g.full = f; }
// A fresh State brings back the defaults of its member initialisers, the native size included.
void Reset() { g = State{}; }
}  // namespace qe::Screen

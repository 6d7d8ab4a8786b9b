/*
 * Converts between screen pixels and world units, and chooses which camera shows a scene. Both
 * conversions rest on pixelsPerUnit and the same viewport rectangle, so they must change together
 * to stay inverses.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"

namespace qe {

float Camera::pixelsPerUnit() const {
  const float viewH = float(Screen::height()) * viewport.h;
  // With a 1080-pixel screen, a full viewport and size 5, this gives 1080 / 10 = 108 pixels per
  // unit.
  return orthographicSize > 0 ? viewH / (2 * orthographicSize) : 1;
}

Vec2 Camera::ScreenToWorldPoint(Vec2 p) const {
  // The viewport's y counts up from the bottom, pixels down from the top: y 0.5 with h 0.5 gives
  // vy = 0.
  const float vx = viewport.x * Screen::width(), vy = (1 - viewport.y - viewport.h) * Screen::height();
  const float vw = viewport.w * Screen::width(), vh = viewport.h * Screen::height();
  const float ppu = pixelsPerUnit();
  const Vec2 centre = transform().position();
  return {centre.x + (p.x - vx - vw / 2) / ppu, centre.y - (p.y - vy - vh / 2) / ppu};
}

Vec2 Camera::WorldToScreenPoint(Vec2 w) const {
  const float vx = viewport.x * Screen::width(), vy = (1 - viewport.y - viewport.h) * Screen::height();
  const float vw = viewport.w * Screen::width(), vh = viewport.h * Screen::height();
  const float ppu = pixelsPerUnit();
  const Vec2 centre = transform().position();
  return {vx + vw / 2 + (w.x - centre.x) * ppu, vy + vh / 2 - (w.y - centre.y) * ppu};
}

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> cams;
  for (Camera* c : FindObjectsOfType<Camera>())
    if (c->enabled()) cams.push_back(c);
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return cams;
}

Camera* Camera::ForScene(uint32_t sceneId) {
  Camera* own = nullptr;
  Camera* any = nullptr;
  // Depth ascends, so the last assignment wins; the result is null when no camera is enabled.
  for (Camera* c : AllCameras()) {
    any = c;
    if (c->gameObject()->sceneId() == sceneId) own = c;
  }
  return own ? own : any;
}

void Camera::Describe(Reflect<Camera> r) {
  QE_FIELD(r, orthographicSize).Range(0.001, 1e6);
  QE_FIELD(r, clearFlags);
  QE_FIELD(r, backgroundColor);
  QE_FIELD(r, depth);
  QE_FIELD(r, cullingMask);
}

}  // namespace qe

#include "game/level/BackdropFit.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"

void BackdropFit::LateUpdate() {
  qe::GameObject* camObject = camera.get();
  qe::Camera* cam = camObject ? camObject->GetComponent<qe::Camera>() : nullptr;
  if (!cam || width <= 0 || height <= 0 || qe::Screen::height() <= 0) return;
  const float viewH = 2 * cam->orthographicSize * cam->viewport.h;
  const float viewW = viewH * float(qe::Screen::width()) * cam->viewport.w /
                      (float(qe::Screen::height()) * std::max(cam->viewport.h, 1e-6f));
  // Never smaller than drawn: the art is made to be cropped, not shrunk.
  float s = std::max({1.0f, viewW / width, viewH / height});
  if (s < 1.002f) s = 1;  // under a pixel at the edges: not worth the next raster size
  if (gameObject()->transform.localScale().x != s) gameObject()->transform.SetLocalScale({s, s});
}

void BackdropFit::Describe(qe::Reflect<BackdropFit> r) {
  QE_FIELD(r, camera);
  QE_FIELD(r, width).Range(0.001, 1e6);
  QE_FIELD(r, height).Range(0.001, 1e6);
}

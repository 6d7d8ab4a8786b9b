/*
 * Moves the cursor object to the mouse each frame and swaps its two pictures, which are never both
 * on. Without a camera for the object's scene the position stays as it was.
 */
#include "game/screens/VE_MouseCursor.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

void VE_MouseCursor::Update() {
  if (qe::Camera* cam = qe::Camera::ForScene(gameObject()->sceneId()))
    gameObject()->transform.SetPosition(cam->ScreenToWorldPoint(qe::Input::mousePosition()));
  const bool down = qe::Input::GetMouseButtonDown(0);
  if (qe::GameObject* c = cursor_click.get()) c->SetActive(down);
  if (qe::GameObject* c = cursor.get()) c->SetActive(!down);
}

void VE_MouseCursor::Describe(qe::Reflect<VE_MouseCursor> r) {
  QE_FIELD(r, cursor);
  QE_FIELD(r, cursor_click);
}

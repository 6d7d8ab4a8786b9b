#include "engine/render/Orbit.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSound.h"

namespace qe {
// One line per drawing and interface component class.
void RegisterRenderTypes() {
  Register<Renderer>("Renderer");
  Register<SpriteRenderer, Renderer>("SpriteRenderer");
  Register<ParticleSystem, Renderer>("ParticleSystem");
  Register<TrailRenderer, Renderer>("TrailRenderer");
  Register<TextMesh, Renderer>("TextMesh");
  Register<Orbit>("Orbit");
  Register<RectTransform>("RectTransform");
  Register<Canvas>("Canvas");
  Register<CanvasScaler>("CanvasScaler");
  Register<CanvasGroup>("CanvasGroup");
  Register<Graphic>("Graphic");
  Register<Image, Graphic>("Image");
  Register<Text, Graphic>("Text");
  Register<Button>("Button");
  Register<UiSound>("UiSound");
}
}  // namespace qe

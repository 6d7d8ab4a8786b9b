#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiSound.h"

namespace qe {

namespace {
// The canvases are drawn over the cameras' picture.
class UiOverlay final : public Overlay {
 public:
  void Draw(SceneRenderer& scene) override { DrawUi(scene); }
};
UiOverlay g_uiOverlay;
}  // namespace

// One line per interface component class; the UI draws itself over every scene renderer.
void RegisterUiTypes() {
  Register<RectTransform>("RectTransform");
  Register<Canvas>("Canvas");
  Register<CanvasScaler>("CanvasScaler");
  Register<CanvasGroup>("CanvasGroup");
  Register<Graphic>("Graphic");
  Register<Image, Graphic>("Image");
  Register<Text, Graphic>("Text");
  Register<Button>("Button");
  Register<UiSound>("UiSound");
  SetOverlay(&g_uiOverlay);
}

}  // namespace qe

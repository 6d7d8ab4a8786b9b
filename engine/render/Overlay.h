#pragma once
// What a module above the renderer draws over every camera's picture (the UI canvases).
// The renderer knows only this interface; the module that implements it installs itself
// when it registers its types.
namespace qe {

class SceneRenderer;

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void Draw(SceneRenderer& scene) = 0;
};

// The one overlay every SceneRenderer draws last (null: none). The object must outlive the
// renderers; a static object does.
void SetOverlay(Overlay* overlay);
Overlay* CurrentOverlay();

}  // namespace qe

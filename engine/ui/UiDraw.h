#pragma once
// Draws every canvas (images, texts) over the cameras' picture.
namespace qe {
class SceneRenderer;
void DrawUi(SceneRenderer& scene);
}  // namespace qe

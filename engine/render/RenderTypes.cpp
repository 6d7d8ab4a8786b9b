/*
 * Registers the drawing component types under their names and holds the one overlay pointer that
 * scene renderers share.
 */
#include "engine/render/Camera.h"
#include "engine/render/Orbit.h"
#include "engine/render/Overlay.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"

namespace qe {
namespace {
// Not owned. It is read anew in each draw pass, so a change takes effect from the next one.
Overlay* g_overlay = nullptr;
}
void SetOverlay(Overlay* overlay) { g_overlay = overlay; }
Overlay* CurrentOverlay() { return g_overlay; }

// One line per drawing component class.
void RegisterRenderTypes() {
  Register<Camera>("Camera");
  Register<Renderer>("Renderer");
  // Renderer is registered above, before the types that name it as their base.
  Register<SpriteRenderer, Renderer>("SpriteRenderer");
  Register<ParticleSystem, Renderer>("ParticleSystem");
  Register<TrailRenderer, Renderer>("TrailRenderer");
  Register<TextMesh, Renderer>("TextMesh");
  Register<Orbit>("Orbit");
}
}  // namespace qe

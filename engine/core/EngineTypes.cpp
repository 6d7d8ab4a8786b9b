#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

namespace qe {

// Each module registers its own component types in one function of its own.
void RegisterPhysicsTypes();
void RegisterRenderTypes();
void RegisterServiceTypes();

void RegisterEngineTypes() {
  Register<Camera>("Camera");
  Register<Animator>("Animator");
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterServiceTypes();
}

}  // namespace qe

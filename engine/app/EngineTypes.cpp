#include "engine/core/Engine.h"

namespace qe {

// Each module registers its own component types in one function of its own, in module order
// (a base class is registered before the classes derived from it).
void RegisterAnimTypes();
void RegisterPhysicsTypes();
void RegisterRenderTypes();
void RegisterUiTypes();
void RegisterServiceTypes();

void RegisterEngineTypes() {
  RegisterAnimTypes();
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterUiTypes();
  RegisterServiceTypes();
}

}  // namespace qe

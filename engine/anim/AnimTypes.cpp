/*
 * Puts the Animator component into the type registry as "Animator".
 */
#include "engine/anim/Animator.h"

namespace qe {

void RegisterAnimTypes() { Register<Animator>("Animator"); }

}  // namespace qe

#include "engine/platform/InputBridge.h"

#include <SDL.h>

#include "engine/core/Engine.h"

namespace qe {

void ForwardToInput(Engine&, const SDL_Event&) {}

}  // namespace qe

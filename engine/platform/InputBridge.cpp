#include "engine/platform/InputBridge.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"

namespace qe {

void ForwardToInput(Engine& engine, const SDL_Event& event) {
  if (InputSystem* in = engine.GetSystem<InputSystem>()) {
    // The renderer's logical size already turns mouse points into drawable pixels.
    in->SetWindowScale(1, 1);
    in->HandleSdlEvent(event);
  }
}

}  // namespace qe

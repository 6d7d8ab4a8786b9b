#pragma once
// Hands every SDL event to the input system, when the engine has one.
union SDL_Event;

namespace qe {
class Engine;
void ForwardToInput(Engine& engine, const SDL_Event& event);
}  // namespace qe

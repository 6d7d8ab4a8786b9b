#pragma once
// The engine's own key codes: the game never sees SDL's.
#include <cstdint>
#include <string_view>

namespace qe {

enum class Key : uint16_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Escape, Space, Enter, Backspace, Tab, Delete,
  Left, Right, Up, Down,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  Back,  // the Android back key
  Count
};

// "A", "Digit7", "Escape", "Space", "Enter", "Left", "F5", "Back", ...
const char* KeyName(Key key);
// The key of a name as KeyName writes it, case-insensitive; "0".."9", "Esc" and "Return"
// are understood too. Key::None when unknown.
Key KeyFromName(std::string_view name);

}  // namespace qe

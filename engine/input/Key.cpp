/*
 * Translates key codes to names and back through one table indexed by the code's value, which the
 * reverse lookup scans ignoring case after trying a few short spellings.
 */
#include "engine/input/Key.h"

#include <cctype>
#include <string>

namespace qe {

namespace {
const char* const kNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "Escape", "Space", "Enter", "Backspace", "Tab", "Delete",
    "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Back",
};
// Compares counts alone: the names must also stand in the order of Key's values, or both lookups
// pair them wrongly.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(Key::Count), "a name per key");

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast keeps bytes above 127 from reaching tolower as negative values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

const char* KeyName(Key key) {
  const size_t i = size_t(key);
  return i < size_t(Key::Count) ? kNames[i] : "None";
}

Key KeyFromName(std::string_view name) {
  // Relies on Digit0 to Digit9 being consecutive: "7" gives Digit0 + 7, so Digit7.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return Key(size_t(Key::Digit0) + size_t(name[0] - '0'));
  if (SameText(name, "Esc")) return Key::Escape;
  if (SameText(name, "Return")) return Key::Enter;
  // Starts at 1, since "None" ends at the return below anyway.
  for (size_t i = 1; i < size_t(Key::Count); ++i)
    if (SameText(name, kNames[i])) return Key(i);
  return Key::None;
}

}  // namespace qe

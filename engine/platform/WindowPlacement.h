#pragma once
// Where the desktop window was and how big, kept between runs in a small file of the data
// folder ("window.json"), apart from the key-value store: erasing progress leaves it alone.
#include <string>

namespace qe {

struct WindowPlacement {
  int x = 0, y = 0;           // window position in screen points
  int width = 0, height = 0;  // window size in points, of the windowed state
  bool fullscreen = false;
  bool hasPosition = false;
};

// False when there is no such file; a faulty file is one log line ("window.json: path: what is
// wrong") and false, so the window opens as it would without one.
bool ReadWindowPlacement(const std::string& file, WindowPlacement& out);
// Written whole or not at all (a temporary file renamed over the old one).
bool WriteWindowPlacement(const std::string& file, const WindowPlacement& placement);

}  // namespace qe

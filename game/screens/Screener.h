#pragma once
// Store pictures: F9 writes what its camera sees to "Textures/Rendered/<name>.png" under the
// data folder. While on it sets the time scale every frame (0 with `pause`), so the shipped
// scenes keep it off and the debug screen turns it on.
#include <string>
#include <string_view>

#include "engine/core/Component.h"

class Screener : public qe::Component {
 public:
  bool pause = false;
  std::string targetTexture;
  std::string name = "image";

  void LateUpdate() override;
  // Writes the picture now; false when there is no camera or the file could not be written.
  bool Capture();
  // `name` as a file name that stays inside the folder: separators, "..", and characters file
  // systems reject become "_"; nothing usable left gives "image".
  static std::string SafeFileName(std::string_view name);
  std::string CapturePath() const;

  static void Describe(qe::Reflect<Screener> r);
};

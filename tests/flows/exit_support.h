#pragma once
// A scene that draws a picture whose SVG holds text (laid out by librsvg through pango and
// fontconfig) beside a UI text (laid out by the game's own fonts through fontconfig): the mix
// that once made every exit abort while fontconfig was being finalised.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"

namespace exit_test {

// Fills `dir` with the shipped assets (linked) and the scene "TextSprite"; returns the assets
// folder to pass to --assets.
inline std::string TextSpriteAssets(const test_support::TempFolder& dir) {
  namespace fs = std::filesystem;
  const fs::path assets = fs::path(dir.path()) / "assets";
  fs::create_directories(assets / "scenes");
  for (const auto& e : fs::directory_iterator(QUILLORY_ASSETS))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), assets / e.path().filename());
  std::ofstream(assets / "scenes" / "TextSprite.json") << R"({"format": 1, "objects": [
    {"name": "Cam", "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Coin", "components": [{"type": "SpriteRenderer", "sprite": "level/coin"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Label", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 80]}, {"type": "Text", "text": "Hello"}]}]}]})";
  return assets.string();
}

}  // namespace exit_test

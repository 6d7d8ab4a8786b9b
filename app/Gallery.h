#pragma once
// The gallery: boots the game headless at a phone (16:9) and a tablet (4:3) size and writes one
// picture per screen of the screen registry, one per stage's level look and one of every shipped
// level's first frame into a folder, so
// the look can be checked at a glance (and by a test) whenever art or layouts change.
#include <functional>
#include <string>
#include <vector>

struct GalleryOptions {
  std::string dir;        // written into; created if missing
  std::string assetsDir;  // empty: DefaultAssetsDir()
  std::string saveDir;    // a scratch data folder; empty: a folder inside `dir`
};

struct GalleryShot {
  std::string file;  // path written
  double greyStdDev = 0;  // spread of the grey levels, 0..1 (a blank picture is near 0)
};

struct GalleryResult {
  std::vector<GalleryShot> shots;
  std::vector<std::string> loadFaults;  // sprite and font lines logged as errors
  bool ok() const { return !shots.empty() && loadFaults.empty(); }
};

// The shipped level and daily-puzzle scenes, each pictured as it opens ("first_" + scene).
struct GalleryLevel {
  std::string scene;
  int stage = 0, level = 0;
  int puzzle = -1;  // a daily puzzle's number; -1 for a stage level
};
std::vector<GalleryLevel> GalleryLevels(const std::string& assetsDir);

// The level scene shown per stage: the stage's first shipped level when there is one, else
// the "Gallery" scene dressed by the stage.
std::string GalleryLevelScene(const std::string& assetsDir, int stage);

GalleryResult RunGallery(const GalleryOptions& options);

namespace qe {
class Engine;
}
// The walk behind the gallery: boots each size in turn and calls `atPicture` with the engine
// drawn and ready at every screen and stage look ("screen_MainMenu", "level_stage3") and the
// size's name ("16x9", "4x3"). Benchmarks use it to find what each first frame draws.
void WalkGallery(const GalleryOptions& options,
                 const std::function<void(qe::Engine&, const std::string& what, const std::string& size)>& atPicture);

#pragma once
// The gallery: boots the game headless at a phone (16:9) and a tablet (4:3) size and writes one
// picture per screen of the screen registry and one per stage's level look into a folder, so
// the look can be checked at a glance (and by a test) whenever art or layouts change.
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

// The level scene shown per stage: the stage's first shipped level when there is one, else
// the "Gallery" scene dressed by the stage.
std::string GalleryLevelScene(const std::string& assetsDir, int stage);

GalleryResult RunGallery(const GalleryOptions& options);

#pragma once
// An orthographic camera: `orthographicSize` is half the view height in world units, centred
// on its object's position. Cameras draw in ascending `depth`; one that clears depth only
// draws over the cameras before it (a level camera over the menu scene's camera).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

enum class CameraClear { SolidColor, DepthOnly };

class Camera : public Component {
 public:
  float orthographicSize = 5;
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  float depth = 0;
  Rect viewport{0, 0, 1, 1};  // normalised, of the screen
  // Object layers this camera draws (bit n: layer n). A scene with cameras of its own is drawn
  // only by them; a scene without is drawn by the camera ForScene picks.
  int cullingMask = -1;
  bool Draws(int layer) const { return layer >= 0 && layer < 32 && (uint32_t(cullingMask) >> layer) & 1u; }

  // Screen pixels (origin top left, y down) <-> world units.
  Vec2 ScreenToWorldPoint(Vec2 screenPixels) const;
  Vec2 WorldToScreenPoint(Vec2 world) const;
  float pixelsPerUnit() const;

  // Enabled cameras of all loaded scenes, by depth (creation order among equals).
  static std::vector<Camera*> AllCameras();
  // The camera that shows objects of this scene: its own highest-depth camera, else the
  // highest-depth camera of any scene.
  static Camera* ForScene(uint32_t sceneId);

  static void Describe(Reflect<Camera> r);
};

}  // namespace qe

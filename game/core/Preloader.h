#pragma once
// The boot scene's own object: lowers the drawing resolution of large displays, writes the
// credits line and loads the menu scene in the background; the boot animation's cues drive it
// and finally remove the boot scene.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Routine.h"
#include "engine/ui/Text.h"

class Preloader : public qe::Component {
 public:
  qe::Ref<qe::Animator> ani;
  std::string sceneToLoad;
  qe::Ref<qe::Text> text;
  bool isLoaded = false;

  void Awake() override;
  void Start() override;

  // Animation cues.
  void Load();
  void FinishLoading() { isLoaded = true; }
  void Desrtoy();

  void SetQuality() { ChangeResolution(); }
  static void ChangeResolution();
  static float DeviceDiagonalSizeInInches();
  // The credits line: a year range that ends with the current year.
  static std::string CreditsLine(int year);

  qe::Routine CheckLoaded(qe::AsyncOperation operation);

  static void Describe(qe::Reflect<Preloader> r);
};

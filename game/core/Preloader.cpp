/*
 * Sets the resolution as soon as the object wakes, then waits for cues. Load starts an additive
 * scene load and a routine polls it until isLoaded can be set; the boot scene stays until the
 * separate Desrtoy cue unloads it.
 */
#include "game/core/Preloader.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/time/WallClock.h"
#include "game/core/GameManager.h"

void Preloader::Awake() {
  ani = GetComponent<qe::Animator>();
  ChangeResolution();
}

void Preloader::Start() {
  if (qe::Text* t = text.get()) t->text = CreditsLine(qe::Clock::NowLocal().year);
}

std::string Preloader::CreditsLine(int year) {
  return "\xC2\xA9 2019-" + std::to_string(year) + " Quillory Games. All rights reserved.";
}

void Preloader::ChangeResolution() {
  // A windowed desktop game keeps its window size; the factor is for the full-screen image.
  if (qe::Screen::platform() == qe::PlatformKind::Desktop && !qe::Screen::fullScreen()) return;
  const int m = std::max(qe::Screen::width(), qe::Screen::height());
  const int nw = qe::Screen::nativeWidth(), nh = qe::Screen::nativeHeight();
  // The width is divided by below, so a display that reports no size keeps its current resolution.
  if (nw <= 0) return;
  float f = 1;
  // A 2560 x 1440 display gets the factor 0.75 and ends at 1920 x 1080. A longer side of exactly
  // 1920, or of 1280 and less, keeps the factor 1 and so the native size.
  if (m > 1920) f = 1920.0f / float(nw);
  else if (m > 1280 && m < 1920) f = 1280.0f / float(nw);
  qe::Screen::SetResolution(int(f * float(nw)), int(f * float(nh)), true);
}

float Preloader::DeviceDiagonalSizeInInches() { return GameManager::DeviceDiagonalSizeInInches(); }

void Preloader::Load() {
  qe::AsyncOperation op = qe::SceneManager::LoadSceneAsync(sceneToLoad, qe::LoadSceneMode::Additive);
  StartCoroutine(CheckLoaded(op));
}

qe::Routine Preloader::CheckLoaded(qe::AsyncOperation operation) {
  co_await qe::WaitForSecondsRealtime(0.1);
  // An unfinished load is checked again by a new routine a tenth of a second later. FinishLoading
  // can set the same flag earlier.
  if (operation.isDone()) isLoaded = true;
  else StartCoroutine(CheckLoaded(operation));
}

void Preloader::Desrtoy() { qe::SceneManager::UnloadSceneAsync("Preloader"); }

void Preloader::Describe(qe::Reflect<Preloader> r) {
  QE_FIELD(r, sceneToLoad);
  QE_FIELD(r, text);
  QE_METHOD(r, Load);
  QE_METHOD(r, FinishLoading);
  QE_METHOD(r, Desrtoy);
  QE_METHOD(r, SetQuality);
}

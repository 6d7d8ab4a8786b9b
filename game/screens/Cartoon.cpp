/*
 * Adds up unscaled frame time, so the cartoon advances even at time scale 0, until its length or
 * an accepted skip leads to Finish. finishing_ then stops the counting and makes a second Finish
 * do nothing.
 */
#include "game/screens/Cartoon.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "game/core/GameManager.h"
#include "game/screens/NavSupport.h"

void Cartoon::Start() {
  nav::OpenCurtain(0);
  if (!music.empty()) nav::PlayMusic(music);
}

void Cartoon::Update() {
  if (finishing_) return;
  played_ += qe::Time::unscaledDeltaTime();
  // With the default 0.5, a press at 0.4 seconds is ignored and one at 0.6 ends the cartoon.
  const bool skipped =
      played_ >= skippableAfter && (qe::Input::GetMouseButtonDown(0) || qe::Input::BackPressed());
  if (skipped || played_ >= length) Finish();
}

void Cartoon::Finish() {
  if (finishing_) return;
  finishing_ = true;
  // The callback keeps the scene handle instead of this component, which belongs to the scene
  // being unloaded.
  const qe::Scene scene{gameObject()->sceneId()};
  nav::CloseCurtain([scene] {
    qe::SceneManager::UnloadSceneAsync(scene);
    nav::ShowScreen(&MenuManager::HUDMenu);
    nav::ShowScreen(&MenuManager::levelsMenu);
    const int stage = GameManager::instance ? GameManager::instance->currentStage : 1;
    if (const char* m = nav::StageMusic(stage); *m) nav::PlayMusic(m);
  });
}

void Cartoon::Describe(qe::Reflect<Cartoon> r) {
  QE_FIELD(r, length).Range(0, 600);
  QE_FIELD(r, music);
  QE_FIELD(r, skippableAfter).Range(0, 60);
  QE_METHOD(r, Finish);
}

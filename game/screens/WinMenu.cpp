#include "game/screens/WinMenu.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/level/Universe.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/core/GameManager.h"
#include "game/services/FacebookManager.h"
#include "game/services/FirebaseManager.h"

namespace {
bool On(const qe::ObjRef& o) {
  qe::GameObject* go = o.get();
  return go && go->activeSelf();
}
void SetOn(const qe::ObjRef& o, bool on) {
  if (qe::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

void WinMenu::Show() {
  MenuManager* mm = MenuManager::instance.get();
  GameMenu* game = mm ? dynamic_cast<GameMenu*>(mm->gameMenu.get()) : nullptr;
  if (game) game->Hide();
  SoundManager::PlaySfx("win", 1, "sound", false, 2);
  Menu::Show();
  if (Universe* u = Universe::instance.get()) u->canTap = false;
  // The item and timer slots appear only for levels that have an item or a countdown.
  SetOn(star2OnScene, game && On(game->item));
  SetOn(star3OnScene, game && On(game->timer));
  countOfStars = int32_t(On(star1)) + int32_t(On(star2)) + int32_t(On(star3));
  if (GameManager* gm = GameManager::instance.get()) {
    const std::string name = gm->AnalyticsLevelName();
    const bool stage = gm->levelType == GameManager::TypeOfGame::Level;
    if (FacebookManager* fb = FacebookManager::instance.get())
      fb->LogAchievedLevelEvent(name, stage ? float(countOfStars) : 0.0f, "finish");
    if (FirebaseManager* fm = FirebaseManager::instance.get()) {
      fm->FinishLevel(name);
      if (stage && gm->currentStage == 1 && gm->currentLevel == 7) fm->TutorialFinish();
    }
  }
}

void WinMenu::Describe(qe::Reflect<WinMenu> r) {
  QE_FIELD(r, star1);
  QE_FIELD(r, star2);
  QE_FIELD(r, star3);
  QE_FIELD(r, star1OnScene);
  QE_FIELD(r, star2OnScene);
  QE_FIELD(r, star3OnScene);
  QE_FIELD(r, countOfStars);
}

/*
 * Hands the level's time to the controller and writes the first value to the display in use. With
 * a game manager that is the HUD, and this object then switches itself off; otherwise its own
 * label follows the controller's count until the win.
 */
#include "game/level/LevelTimer.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"

void LevelTimer::Awake() {
  text = gameObject()->GetComponentInChildren<qe::TextMesh>(true);
  Universe* u = Universe::instance.get();
  if (u) u->currTimer = timer;
  // Without a controller the label still shows the configured time.
  const int32_t value = u ? u->currTimer : timer;
  if (GameManager::instance) {
    if (MenuManager* mm = MenuManager::instance.get())
      if (auto* game = dynamic_cast<GameMenu*>(mm->gameMenu.get())) {
        if (qe::GameObject* icon = game->timer.get()) icon->SetActive(true);
        if (qe::Text* t = game->timerText.get()) t->text = std::to_string(value);
      }
    gameObject()->SetActive(false);
  } else if (qe::TextMesh* t = text.get()) {
    t->text = std::to_string(value);
  }
}

void LevelTimer::Update() {
  Universe* u = Universe::instance.get();
  // With a manager present, the controller's tick writes the HUD text, so there is nothing to copy
  // here.
  if (GameManager::instance || !u || u->isWin) return;
  if (qe::TextMesh* t = text.get()) t->text = std::to_string(u->currTimer);
}

void LevelTimer::Describe(qe::Reflect<LevelTimer> r) {
  QE_FIELD(r, timer);
  QE_FIELD(r, text);
}

/*
 * Rewrites the label each frame from the game manager, for example "Level 2 7" for stage 2, level
 * 7.
 */
#include "game/level/CurrLevel.h"

#include <string>

#include "game/core/GameManager.h"

void CurrLevel::Update() {
  GameManager* gm = GameManager::instance.get();
  qe::Text* t = text.get();
  if (!gm || !t) return;
  t->text = "Level " + std::to_string(gm->currentStage) + " " + std::to_string(gm->currentLevel);
}

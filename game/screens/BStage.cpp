/*
 * Fills a plate from the number that Awake takes from its object's name, and refreshes it again at
 * every enabling. numbered_ gates both the refresh and the tap, so a plate without a number keeps
 * its authored look and does nothing. A tap is handed up the hierarchy to the StageMenu that holds
 * the plate.
 */
#include "game/screens/BStage.h"

#include "engine/core/GameObject.h"
#include "game/core/GameManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/NavSupport.h"
#include "game/screens/StageMenu.h"

void BStage::Awake() {
  numbered_ = nav::NumberFromName(gameObject()->name, overText, numberOfLevel);
  ManualUpdate();
}

void BStage::OnEnable() { ManualUpdate(); }

// Stage 3 takes the text stored under "part_3" and the picture stageImages[2], since stages count
// from 1 and the pictures from 0.
void BStage::ManualUpdate() {
  if (!numbered_) return;
  if (qe::Text* h = Header.get()) {
    h->font = LocalisationManager::CurrentFont();
    h->text = LocalisationManager::GetValue("part_" + std::to_string(numberOfLevel));
  }
  // A plate past the authored pictures keeps the picture it has.
  if (GameManager* gm = GameManager::instance.get())
    if (qe::Image* icon = iconOfStage.get(); icon && numberOfLevel >= 1 && size_t(numberOfLevel) <= gm->stageImages.size())
      icon->sprite = gm->stageImages[size_t(numberOfLevel) - 1];
  for (qe::ObjRef* o : {&locker, &plateStars, &buttonShop})
    if (qe::GameObject* go = o->get()) go->SetActive(false);
  if (qe::Button* b = buttonPlay.get()) b->interactable = true;
}

void BStage::BT_Stage() {
  if (!numbered_) return;
  // The search starts above the plate and stops at the nearest StageMenu; without one p ends null
  // and the tap is dropped.
  qe::GameObject* p = gameObject()->parent();
  while (p && !p->GetComponent<StageMenu>()) p = p->parent();
  if (StageMenu* menu = p ? p->GetComponent<StageMenu>() : nullptr) menu->BT_Stage(numberOfLevel);
}

void BStage::Describe(qe::Reflect<BStage> r) {
  QE_FIELD(r, numberOfLevel);
  QE_FIELD(r, overText);
  QE_FIELD(r, Header);
  QE_FIELD(r, iconOfStage);
  QE_FIELD(r, locker);
  QE_FIELD(r, plateStars);
  QE_FIELD(r, buttonShop);
  QE_FIELD(r, buttonPlay);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Stage);
}

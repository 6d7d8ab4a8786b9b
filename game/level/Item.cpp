/*
 * Dresses the collectible for the stage and reports its pickup. The first touch by an animal
 * raises itemCollected on the controller, which uses it for the HUD mark and the second star. If
 * the level is won without a pickup, the frame update plays the missed state instead.
 */
#include "game/level/Item.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"

void Item::Awake() {
  ani = GetComponent<qe::Animator>();
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  if (MenuManager* mm = MenuManager::instance.get())
    if (auto* game = dynamic_cast<GameMenu*>(mm->gameMenu.get()))
      if (qe::GameObject* icon = game->item.get()) icon->SetActive(true);
  int stage = gm->currentStage;
  // In a puzzle the theme follows the controller's world, so the controller must have claimed its
  // instance before this runs; without it the stage becomes 0.
  if (gm->levelType == GameManager::TypeOfGame::Puzzle) {
    Universe* u = Universe::instance.get();
    stage = u ? u->GetWorldInt() : 0;
  }
  const qe::SpriteRef* all[] = {&stage1, &stage2, &stage3, &stage4, &stage5, &stage6, &stage7};
  // Stage 3 reads index 2 of the table. A number outside 1 to 7 has no entry, so both renderers
  // keep the sprites they have.
  if (stage < 1 || stage > 7) return;
  if (qe::SpriteRenderer* r = item.get()) r->sprite = *all[stage - 1];
  if (qe::SpriteRenderer* r = shadow.get()) r->sprite = *all[stage - 1];
}

void Item::OnTriggerEnter2D(qe::Collider2D* other) {
  Universe* u = Universe::instance.get();
  if (!other || !other->gameObject() || !other->gameObject()->CompareTag("Animals")) return;
  // Once the controller has settled the result, a late touch no longer counts.
  if (collected || !u || u->stateDone) return;
  collected = true;
  SetCollected();
}

void Item::SetCollected() {
  if (Universe* u = Universe::instance.get()) u->itemCollected = true;
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 3);
  SoundManager::PlaySfx("Star", 0.5f, "sound", false, 1);
}

void Item::Update() {
  Universe* u = Universe::instance.get();
  if (u && u->isWin && !collected && !isHiden)
    if (qe::Animator* a = ani.get()) a->SetInteger("state", 4);
}

void Item::Describe(qe::Reflect<Item> r) {
  QE_FIELD(r, collected);
  QE_FIELD(r, stage1);
  QE_FIELD(r, stage2);
  QE_FIELD(r, stage3);
  QE_FIELD(r, stage4);
  QE_FIELD(r, stage5);
  QE_FIELD(r, stage6);
  QE_FIELD(r, stage7);
  QE_FIELD(r, item);
  QE_FIELD(r, shadow);
  QE_FIELD(r, isHiden);
  QE_METHOD(r, SetCollected);
}

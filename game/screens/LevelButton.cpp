/*
 * Shows one level's lock and stars and starts that level when pressed. LevelsMenu calls
 * ManualUpdate each time it is enabled, since the same button serves whichever stage is current. A
 * press passes from BT_StartLevel through the closing curtain to t_StartLevel, which loads the
 * level.
 */
#include "game/screens/LevelButton.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/progress/Progress.h"
#include "game/screens/LevelsMenu.h"
#include "game/screens/NavSupport.h"

void LevelButton::Awake() { ReadNumber(); }

void LevelButton::ReadNumber() {
  // The name is read once; Awake and ManualUpdate both come here, so it does not matter which runs
  // first.
  if (read_) return;
  read_ = true;
  if (!button) button = GetComponent<qe::Button>();
  numbered_ = nav::NumberFromName(gameObject()->name, overText, numberOfLevel);
  if (qe::GameObject* t = levelText.get())
    if (qe::Text* label = t->GetComponentInChildren<qe::Text>(true))
      label->text = numbered_ ? std::to_string(numberOfLevel) : std::string();
  // A button without a number shows no text and cannot be pressed; ManualUpdate also keeps it
  // locked.
  if (!numbered_)
    if (qe::Button* b = button.get()) b->interactable = false;
}

// Both star places are switched on first because the button may last have shown another stage. In
// stage 1, levels 1 and 2 then lose both and level 3 only star2onScene; level 3 of stage 2 keeps
// both.
void LevelButton::ManualUpdate() {
  ReadNumber();
  auto set = [](const qe::ObjRef& o, bool on) {
    if (qe::GameObject* go = o.get()) go->SetActive(on);
  };
  set(star2onScene, true);
  set(star3onScene, true);
  const int32_t stage = GameManager::instance ? GameManager::instance->currentStage : 1;
  // The first levels of the forest teach the game and offer fewer stars.
  if (stage == 1 && (numberOfLevel == 1 || numberOfLevel == 2)) {
    set(star2onScene, false);
    set(star3onScene, false);
  } else if (stage == 1 && numberOfLevel == 3) {
    set(star2onScene, false);
  }
  // Anything but a stored 1 counts as locked.
  const bool open = numbered_ && Progress::LoadLevel(stage, numberOfLevel, "open") == 1;
  set(plateStars, open);
  set(levelText, open);
  set(locker, !open);
  // A locked level shows no earned stars, even if some are stored.
  if (qe::Button* b = button.get()) b->interactable = open;
  set(star1, open && Progress::LoadLevel(stage, numberOfLevel, "star1") == 1);
  set(star2, open && Progress::LoadLevel(stage, numberOfLevel, "star2") == 1);
  set(star3, open && Progress::LoadLevel(stage, numberOfLevel, "star3") == 1);
}

void LevelButton::BT_StartLevel() {
  if (!numbered_) return;
  LevelsMenu* menu = dynamic_cast<LevelsMenu*>(nav::Screen(&MenuManager::levelsMenu));
  // Refuses the press during a swipe or while canClickButton is off. If the list is not found, the
  // press goes through.
  if (menu && !menu->levelButtonsClick()) return;
  if (GameManager* gm = GameManager::instance.get()) gm->levelType = GameManager::TypeOfGame::Level;
  qe::Ref<LevelButton> self(this);
  // The load waits for the curtain, so the list is not seen disappearing; the Ref covers a button
  // destroyed meanwhile.
  nav::CloseCurtain([self] {
    if (LevelButton* b = self.get()) b->t_StartLevel();
  });
  nav::Click();
}

void LevelButton::t_StartLevel() {
  // Hidden first: a level that fails to load brings the list back up.
  nav::HideScreen(&MenuManager::HUDMenu);
  nav::HideScreen(&MenuManager::levelsMenu);
  if (GameManager* gm = GameManager::instance.get()) {
    gm->inLevel = true;
    // Set before t_Load along with inLevel. The stage is not set here: it stays the one the list
    // was showing.
    gm->currentLevel = numberOfLevel;
    gm->t_Load();
  }
}

void LevelButton::Describe(qe::Reflect<LevelButton> r) {
  QE_FIELD(r, numberOfLevel);
  QE_FIELD(r, overText);
  QE_FIELD(r, button);
  QE_FIELD(r, levelText);
  QE_FIELD(r, plateStars);
  QE_FIELD(r, star1);
  QE_FIELD(r, star2);
  QE_FIELD(r, star3);
  QE_FIELD(r, star2onScene);
  QE_FIELD(r, star3onScene);
  QE_FIELD(r, locker);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_StartLevel);
  QE_METHOD(r, t_StartLevel);
}

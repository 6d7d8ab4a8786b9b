/*
 * Holds the references to the screens and, on waking, lists the scene's screens by object name and
 * turns them off. Other code reaches it through instance and then uses either a named field or the
 * list. It also plays the timed walk from the level list to the next stage by pressing the menus'
 * own buttons.
 */
#include "game/screens/MenuManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/screens/Shutter.h"

qe::Ref<MenuManager> MenuManager::instance;

void MenuManager::Awake() {
  instance = this;
  if (Shutter* s = shutter.get()) s->gameObject()->SetActive(true);
  // Only screens that are on in the authored scene register and start hidden.
  const uint32_t scene = gameObject()->sceneId();
  for (Menu* m : qe::FindObjectsOfType<Menu>()) {
    // Screens of other loaded scenes are left alone, neither listed nor hidden.
    if (m->gameObject()->sceneId() != scene) continue;
    const std::string& name = m->gameObject()->name;
    bool replaced = false;
    for (auto& entry : screens)
      if (entry.first == name) {
        // Names are unique in the list: of two screens with the same name, the one found later
        // takes the entry, yet both are turned off.
        entry.second = m;
        replaced = true;
      }
    if (!replaced) screens.emplace_back(name, m);
    // Turns the object off directly, not through Hide, so no screen's own hiding steps run at
    // start-up.
    m->gameObject()->SetActive(false);
  }
  if (awardGUI) awardGUI->SetActive(true);
  if (rewardGUI) rewardGUI->SetActive(true);
}

Menu* MenuManager::GetScreen(const std::string& name) const {
  for (const auto& entry : screens)
    if (entry.first == name) return entry.second.get();
  // An unknown name is logged as an error; HintSign walks the list itself and so logs nothing.
  qe::Log::Error("MenuManager: no screen \"" + name + "\"");
  return nullptr;
}

void MenuManager::ShowMainMenu() {
  if (Menu* m = mainMenu.get()) m->Show();
}

void MenuManager::GoToNextStage() { StartCoroutine(c_GoToNextStage()); }

// Level list at 0 seconds, back at 1, stage arrow at 2, end at 2.5.
qe::Routine MenuManager::c_GoToNextStage() {
  if (Menu* levels = levelsMenu.get()) levels->Show();
  co_await qe::WaitForSeconds(1);
  // The selections' own buttons do the moving, through the shutter and the carousel.
  if (Menu* levels = levelsMenu.get()) levels->gameObject()->SendMessage("BT_Back", {}, false);
  // BT_Back shows the stage selection only when the curtain has closed, so this wait must outlast
  // that closing, or BT_Right comes too early.
  co_await qe::WaitForSeconds(1);
  if (Menu* stages = stageMenu.get()) stages->gameObject()->SendMessage("BT_Right", {}, false);
  co_await qe::WaitForSeconds(0.5);
}

void MenuManager::Describe(qe::Reflect<MenuManager> r) {
  r.Static(&MenuManager::instance);
  QE_FIELD(r, canvas);
  QE_FIELD(r, shutter);
  QE_FIELD(r, mainMenu);
  QE_FIELD(r, dailyMenu);
  QE_FIELD(r, settingsMenu);
  QE_FIELD(r, creditsMenu);
  QE_FIELD(r, quitMenu);
  QE_FIELD(r, edprMenu);
  QE_FIELD(r, processingMenu);
  QE_FIELD(r, winMenu);
  QE_FIELD(r, winPuzzleMenu);
  QE_FIELD(r, stageMenu);
  QE_FIELD(r, levelsMenu);
  QE_FIELD(r, awardsMenu);
  QE_FIELD(r, proressAwardMenu);
  QE_FIELD(r, newAccessory);
  QE_FIELD(r, trailMenu);
  QE_FIELD(r, wheelMenu);
  QE_FIELD(r, debugMenu);
  QE_FIELD(r, HUDMenu);
  QE_FIELD(r, finalMenu);
  QE_FIELD(r, gameMenu);
  QE_FIELD(r, rateMenu);
  QE_FIELD(r, crossPromoMenu);
  QE_FIELD(r, awardGUI);
  QE_FIELD(r, rewardGUI);
  QE_METHOD(r, ShowMainMenu);
  QE_METHOD(r, GoToNextStage);
}

/*
 * Each repaint rereads the puzzle number and status from the store and combines them with the
 * shared TimerManager to choose what the button shows. BT_Play marks the puzzle as started,
 * restarts a finished countdown and loads the puzzle behind the curtain.
 */
#include "game/screens/DailyPuzzle.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/progress/TimerManager.h"
#include "game/screens/NavSupport.h"

namespace {
constexpr const char* kTimer = "DailyPuzzle";

void SetOn(const qe::ObjRef& o, bool on) {
  if (qe::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

void DailyPuzzle::Animate(const char* state) {
  qe::Button* b = button.get();
  qe::Animator* a = b ? b->gameObject()->GetComponent<qe::Animator>() : nullptr;
  // Entering a state restarts its clip: only a change of state plays.
  if (a && !a->IsInState(state)) a->Play(state);
}

void DailyPuzzle::OnRepaint() {
  currentPuzzle = qe::PlayerPrefs::GetInt("puzzleLevel");
  levelStatus = qe::PlayerPrefs::GetInt("puzzleStatus");
  GameManager* gm = GameManager::instance.get();
  // Once the number reaches countOfPuzzles the widget is left exactly as it was.
  if (gm && currentPuzzle >= gm->countOfPuzzles) return;
  TimerManager* timers = TimerManager::instance.get();
  auto showTimeLeft = [&] {
    if (qe::Text* t = text.get()) {
      t->text = timers ? timers->GetTimeTime(kTimer) : std::string();
      t->gameObject()->SetActive(true);
    }
  };
  auto hideText = [&] {
    if (qe::Text* t = text.get()) t->gameObject()->SetActive(false);
  };
  // A status of 2 or more locks the button and shows the time left, without asking whether the
  // countdown is over.
  if (levelStatus > 1) {
    SetOn(newIcon, false);
    Animate("idle");
    showTimeLeft();
    SetOn(playNext, true);
    SetOn(playNow, false);
    if (qe::Button* b = button.get()) b->interactable = false;
    return;
  }
  Animate("moving");
  if (qe::Button* b = button.get()) b->interactable = true;
  // GetTimer updates the timers before it answers, so a countdown that has just ended already
  // counts here. While it still runs, the button stays pressable.
  if (timers && timers->GetTimer(kTimer)) {
    SetOn(playNow, true);
    SetOn(playNext, false);
    hideText();
    SetOn(newIcon, true);
  } else {
    SetOn(playNext, true);
    SetOn(playNow, false);
    SetOn(newIcon, false);
    showTimeLeft();
  }
}

void DailyPuzzle::BT_Play() {
  nav::Click();
  qe::PlayerPrefs::SetInt("puzzleStatus", 1);
  // Only a finished countdown is restarted, so it runs from this tap; pressing during a running
  // one leaves its start alone.
  if (TimerManager* timers = TimerManager::instance.get())
    if (timers->GetTimer(kTimer)) timers->ResetTimer(kTimer);
  // Read before the curtain closes, so the callback needs only the number and not this component.
  const int32_t puzzle = qe::PlayerPrefs::GetInt("puzzleLevel");
  nav::CloseCurtain([puzzle] {
    GameManager* gm = GameManager::instance.get();
    // The type is set before LoadPuzzle runs, so the load already finds it.
    if (gm) gm->levelType = GameManager::TypeOfGame::Puzzle;
    nav::HideScreen(&MenuManager::mainMenu);
    nav::ShowScreen(&MenuManager::gameMenu);
    if (gm) gm->LoadPuzzle(puzzle);
  });
}

void DailyPuzzle::Describe(qe::Reflect<DailyPuzzle> r) {
  QE_FIELD(r, text);
  QE_FIELD(r, playNow);
  QE_FIELD(r, playNext);
  QE_FIELD(r, button);
  QE_FIELD(r, newIcon);
  QE_FIELD(r, currentPuzzle);
  QE_FIELD(r, levelStatus);
  QE_METHOD(r, BT_Play);
}

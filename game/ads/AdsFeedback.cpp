/*
 * Routes the three continuation events to the screen that should act. Screens are looked up
 * through the menu manager on each call, and their operations are sent by method name, so a
 * missing manager or screen turns the call into nothing.
 */
#include "game/ads/AdsFeedback.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/screens/MenuManager.h"

namespace {

Menu* Screen(qe::Ref<Menu> MenuManager::*field) {
  MenuManager* mm = MenuManager::instance.get();
  return mm ? (mm->*field).get() : nullptr;
}

bool OnScene(Menu* m) { return m && m->onScene; }

// The screen's own operation by name; a screen that lacks it yet is skipped with a line.
void Run(Menu* m, const char* method) {
  if (!m) return;
  if (!m->gameObject()->SendMessage(method, {}, false))
    qe::Log::Warn(std::string("AdsFeedback: ") + m->name() + " has no " + method + "; skipped");
}

}  // namespace

void AdsFeedback::Next() { Run(Screen(&MenuManager::winMenu), "NextLevel"); }

// The two tests are independent: the in-level screen restarts through the game manager, the win
// screen through its own "Restart".
void AdsFeedback::Restart() {
  if (OnScene(Screen(&MenuManager::gameMenu)))
    if (GameManager* gm = GameManager::instance.get()) gm->RestartLevel();
  if (Menu* win = Screen(&MenuManager::winMenu); OnScene(win)) Run(win, "Restart");
}

// Unlike Next, this requires a screen to be showing before it is told to leave.
void AdsFeedback::Exit() {
  if (Menu* game = Screen(&MenuManager::gameMenu); OnScene(game)) Run(game, "Exit");
  if (Menu* win = Screen(&MenuManager::winMenu); OnScene(win)) Run(win, "Exit");
}

void AdsFeedback::Describe(qe::Reflect<AdsFeedback> r) {
  QE_METHOD(r, Next);
  QE_METHOD(r, Restart);
  QE_METHOD(r, Exit);
}
